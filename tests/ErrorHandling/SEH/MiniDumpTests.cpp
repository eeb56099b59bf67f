// MiniDumpTests.cpp - the dump callback, and dumps written by probes and read back.
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Platform/MiniDumpTypes.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace fs = std::filesystem;
namespace Platform = Qor::Platform;

namespace {

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// What the tests read back from a minidump: the fault, the threads and the module names.
struct DumpSummary {
    std::uint32_t exceptionCode = 0;
    std::uint32_t exceptionThread = 0;
    std::vector<std::uint32_t> threads;
    std::vector<std::string> modules;
};

class DumpReader {
public:
    explicit DumpReader(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::optional<DumpSummary> Read() const
    {
        if (m_bytes.size() < 32 || U32(0) != 0x504D444D || (U32(4) & 0xFFFF) != 0xA793) {
            return std::nullopt;
        }
        DumpSummary summary;
        const std::uint32_t streams = U32(8), directory = U32(12);
        for (std::uint32_t i = 0; i < streams; ++i) {
            const std::uint32_t type = U32(directory + i * 12), rva = U32(directory + i * 12 + 8);
            if (type == 6) {
                summary.exceptionThread = U32(rva);
                summary.exceptionCode = U32(rva + 8);
            } else if (type == 3) {
                for (std::uint32_t t = 0; t < U32(rva); ++t) {
                    summary.threads.push_back(U32(rva + 4 + t * 48));
                }
            } else if (type == 4) {
                for (std::uint32_t m = 0; m < U32(rva); ++m) {
                    summary.modules.push_back(String(U32(rva + 4 + m * 108 + 20)));
                }
            }
        }
        return summary;
    }

private:
    std::uint32_t U32(std::size_t offset) const
    {
        std::uint32_t value = 0;
        if (offset + 4 <= m_bytes.size()) {
            std::memcpy(&value, &m_bytes[offset], 4);
        }
        return value;
    }
    std::string String(std::uint32_t rva) const
    {
        std::string text;
        for (std::uint32_t i = 0; i < U32(rva) / 2; ++i) {
            text += static_cast<char>(m_bytes.at(rva + 4 + i * 2));
        }
        return text;
    }
    std::string m_bytes;
};

std::string ProbePath(const char* folder) { return std::string(SEH_PROBES) + "/" + folder + "/fault_probe"; }

TestSupport::ChildResult RunProbe(const char* folder, const std::vector<std::string>& arguments, const fs::path& directory)
{
    std::vector<std::string> argv = {ProbePath(folder)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return TestSupport::ChildProcess(argv).WorkingDirectory(directory.string()).ErrorIntoOutput().Run();
}

TEST(MiniDumpCallback, LeavesOutUnreferencedModulesOnlyUnderTheSmallPolicy)
{
    struct Case {
        int policy;
        Platform::DWORD type;
        Platform::DWORD flags;
        int result;
        Platform::DWORD flagsAfter;
    };
    const Case cases[] = {
        {1, 0, 0x5, 1, 0x4}, {1, 0, 0x15, 1, 0x15}, {2, 0, 0x5, 1, 0x5}, {1, 1, 0x5, 1, 0x5},
        {1, 4, 0x5, 1, 0x5}, {1, 5, 0x5, 0, 0x5},
    };
    for (const Case& entry : cases) {
        Platform::MINIDUMP_CALLBACK_INPUT input = {};
        input.CallbackType = entry.type;
        Platform::MINIDUMP_CALLBACK_OUTPUT output = {};
        output.ModuleWriteFlags = entry.flags;
        void* param = reinterpret_cast<void*>(static_cast<std::intptr_t>(entry.policy));
        EXPECT_EQ(entry.result, MSWindows::MiniDumpCallback(param, &input, &output)) << entry.policy << " " << entry.type;
        EXPECT_EQ(entry.flagsAfter, output.ModuleWriteFlags) << entry.policy << " " << entry.type;
    }
    Platform::MINIDUMP_CALLBACK_OUTPUT output = {};
    Platform::MINIDUMP_CALLBACK_INPUT input = {};
    EXPECT_EQ(0, MSWindows::MiniDumpCallback(nullptr, nullptr, &output));
    EXPECT_EQ(0, MSWindows::MiniDumpCallback(nullptr, &input, nullptr));
}

TEST(MiniDump, ReplacesAnExistingFileWithANewPrivateDumpThatReadsBack)
{
    const TestSupport::TemporaryDirectory directory;
    const fs::path file = directory.Path() / "CrashMiniDump.dmp";
    std::ofstream(file) << std::string(64 << 20, 'x');
    fs::permissions(file, fs::perms::all);
    for (const char* policy : {"1", "3"}) {
        const TestSupport::ChildResult result = RunProbe("provider", {"dump", file.string(), policy}, directory.Path());
        ASSERT_TRUE(result.Exited(0)) << result;
        EXPECT_LT(fs::file_size(file), std::uintmax_t(64) << 20) << policy;
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(file).permissions() & fs::perms::all);
        const std::optional<DumpSummary> dump = DumpReader(file).Read();
        ASSERT_TRUE(dump.has_value()) << policy;
        const std::uint32_t tid = static_cast<std::uint32_t>(std::stoul(result.out.substr(result.out.rfind("tid ") + 4)));
        EXPECT_EQ(0xC0000005u, dump->exceptionCode);
        EXPECT_EQ(tid, dump->exceptionThread);
        EXPECT_NE(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), tid));
        EXPECT_NE(dump->modules.end(), std::find(dump->modules.begin(), dump->modules.end(), ProbePath("provider")))
            << policy;
    }
}

TEST(MiniDump, MissingDirectoryGivesTheWarningAndNoFile)
{
    const TestSupport::TemporaryDirectory directory;
    const fs::path file = directory.Path() / "missing" / "CrashMiniDump.dmp";
    const TestSupport::ChildResult result = RunProbe("provider", {"dump", file.string(), "1"}, directory.Path());
    EXPECT_TRUE(result.Exited(0)) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Microsoft.DebugHelp] Failed to create minidump file named:\n\n" +
                                         file.string() + "\n\nwith the following error:\n\nNo such file or directory\n"))
        << result;
    EXPECT_FALSE(fs::exists(directory.Path() / "missing"));
}

// The files of that name anywhere below `directory`.
std::vector<fs::path> FindFiles(const fs::path& directory, const std::string& name)
{
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        if (entry.path().filename() == name) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(UnhandledFault, WithProviderWritesTheDumpOfTheFaultingThread)
{
    const TestSupport::TemporaryDirectory directory;
    const TestSupport::ChildResult result = RunProbe("provider", {"unhandled"}, directory.Path());
    EXPECT_TRUE(result.Exited(255)) << result;
    EXPECT_TRUE(Contains(result.out, "Fatal unhandled error")) << result;
    const std::vector<fs::path> dumps = FindFiles(directory.Path(), "CrashMiniDump.dmp");
    ASSERT_EQ(1u, dumps.size()) << result;
    const std::optional<DumpSummary> dump = DumpReader(dumps.front()).Read();
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(0xC0000005u, dump->exceptionCode);
    EXPECT_NE(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), dump->exceptionThread));
}

TEST(UnhandledFault, LimitOfThreeWritesThreeNumberedDumpsThenHalts)
{
    const TestSupport::TemporaryDirectory directory;
    // Four filters and three fatal reports nest on the faulting thread's stack; AddressSanitizer's own
    // alternate signal stack of a few pages would not hold them.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const TestSupport::ChildResult result =
        TestSupport::ChildProcess({ProbePath("provider"), "unhandled", "", "limit3"})
            .WorkingDirectory(directory.Path().string())
            .Environment("ASAN_OPTIONS", std::string(sanitizer != nullptr ? sanitizer : "") + ":use_sigaltstack=0")
            .ErrorIntoOutput()
            .Run();
    EXPECT_TRUE(result.Exited(255)) << result;
    for (const char* name : {"CrashMiniDump.dmp", "CrashMiniDump2.dmp", "CrashMiniDump3.dmp"}) {
        const std::vector<fs::path> dumps = FindFiles(directory.Path(), name);
        ASSERT_EQ(1u, dumps.size()) << name << "\n" << result;
        EXPECT_TRUE(DumpReader(dumps.front()).Read().has_value()) << name;
    }
    EXPECT_TRUE(FindFiles(directory.Path(), "CrashMiniDump4.dmp").empty()) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Qor.Core.QorUnhandledExceptionFilter] Potential infinite error recursion "
                                     "was halted in QorUnhandledExceptionFilter after it was reentered 4 times\n"))
        << result;
}

// The fatal-error directory cannot be made under a base path in /proc, so the fallback directory
// is made beside the program: a copy of the probe and the provider in `programFolder`, run in
// `directory`.
const char* const kUncreatableBase = "/proc/qorcore-none/";

TestSupport::ChildResult RunCopiedProbe(const fs::path& directory, const fs::path& programFolder,
                                        const std::vector<std::string>& arguments)
{
    const fs::path program = programFolder / "fault_probe";
    fs::copy_file(ProbePath("provider"), program);
    fs::copy_file(std::string(SEH_PROBES) + "/provider/libQorDebugHelp.so", programFolder / "libQorDebugHelp.so");
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return TestSupport::ChildProcess(argv).WorkingDirectory(directory.string()).ErrorIntoOutput().Run();
}

// A folder whose path is so long that the program and the provider still fit below it, but the
// fatal-error fallback directory ("FatalError_27-Dec-2026_23-31-19/") does not.
fs::path FolderWithoutRoomForTheFallback(const fs::path& parent)
{
    constexpr std::size_t kPathMax = 4096;
    fs::path folder = fs::canonical(parent);
    while (folder.string().size() + 1 + 200 < kPathMax - 24) {
        folder /= std::string(200, 'd');
    }
    folder /= std::string(kPathMax - 24 - folder.string().size() - 1, 'e');
    fs::create_directories(folder);
    return folder;
}

TEST(UnhandledFault, UncreatableFatalErrorDirectoryPutsTheDumpInTheCurrentDirectory)
{
    const TestSupport::TemporaryDirectory directory;
    const TestSupport::ChildResult result = RunCopiedProbe(
        directory.Path(), FolderWithoutRoomForTheFallback(directory.Path()), {"unhandled", kUncreatableBase});
    EXPECT_TRUE(result.Exited(255)) << result;
    const std::string current = fs::canonical(directory.Path()).string() + "/";
    EXPECT_TRUE(Contains(result.out, "warning: [Qor.Core.QorUnhandledExceptionFilter] Storing minidump in fallback "
                                     "path of\n" + current + "\n"))
        << result;
    ASSERT_TRUE(fs::exists(directory.Path() / "CrashMiniDump.dmp")) << result;
    EXPECT_TRUE(DumpReader(directory.Path() / "CrashMiniDump.dmp").Read().has_value());
}

TEST(UnhandledFault, FaultWhileTheFirstDumpIsWrittenIsHaltedAsRecursion)
{
    const TestSupport::TemporaryDirectory directory;
    const TestSupport::ChildResult result = RunCopiedProbe(directory.Path(), directory.Path(), {"unhandled", kUncreatableBase, "fault"});
    EXPECT_TRUE(result.Exited(255)) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Qor.Core.QorUnhandledExceptionFilter] Potential infinite error recursion "
                                     "was halted in QorUnhandledExceptionFilter after it was reentered 2 times\n"))
        << result;
    EXPECT_TRUE(Contains(result.out, "Fatal unhandled error")) << result;
}

} // namespace
