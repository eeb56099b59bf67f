// MiniDumpTests.cpp - the dump callback, and dumps written by probes and read back.
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Platform/MiniDumpTypes.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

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

TEST(UnhandledFault, WithProviderWritesTheDumpOfTheFaultingThread)
{
    const TestSupport::TemporaryDirectory directory;
    const TestSupport::ChildResult result = RunProbe("provider", {"unhandled"}, directory.Path());
    EXPECT_TRUE(result.Exited(255)) << result;
    EXPECT_TRUE(Contains(result.out, "Fatal unhandled error")) << result;
    std::vector<fs::path> dumps;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory.Path())) {
        if (entry.path().filename() == "CrashMiniDump.dmp") {
            dumps.push_back(entry.path());
        }
    }
    ASSERT_EQ(1u, dumps.size()) << result;
    const std::optional<DumpSummary> dump = DumpReader(dumps.front()).Read();
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(0xC0000005u, dump->exceptionCode);
    EXPECT_NE(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), dump->exceptionThread));
}

// The fatal-error directory cannot be made under a base path in /proc, so the fallback directory
// is made beside the program: a copy of the probe and the provider in the test's own directory.
const char* const kUncreatableBase = "/proc/qorcore-none/";

TEST(UnhandledFault, FaultWhileTheFirstDumpIsWrittenIsHaltedAsRecursion)
{
    const TestSupport::TemporaryDirectory directory;
    const fs::path program = directory.Path() / "fault_probe";
    fs::copy_file(ProbePath("provider"), program);
    fs::copy_file(std::string(SEH_PROBES) + "/provider/libQorDebugHelp.so", directory.Path() / "libQorDebugHelp.so");
    const TestSupport::ChildResult result =
        TestSupport::ChildProcess({program.string(), "unhandled", kUncreatableBase, "fault"})
            .WorkingDirectory(directory.Path().string())
            .ErrorIntoOutput()
            .Run();
    EXPECT_TRUE(result.Exited(255)) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Qor.Core.QorUnhandledExceptionFilter] Potential infinite error recursion "
                                     "was halted in QorUnhandledExceptionFilter after it was reentered 2 times\n"))
        << result;
    EXPECT_TRUE(Contains(result.out, "Fatal unhandled error")) << result;
}

} // namespace
