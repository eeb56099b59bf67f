// MiniDumpTests.cpp - the dump callback, and dumps written by probes and read back.
#include "DumpReader.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Platform/CaptureContext.h"
#include "Platform/DebugHelpApi.h"
#include "Platform/DumpFile.h"
#include "Platform/MiniDumpTypes.h"
#include "Platform/ThreadId.h"
#include "TestSupport/Files.h"
#include "TestSupport/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace SehTests;
namespace Platform = Qor::Platform;
using TestSupport::Contains;

namespace {

// Checks crash dumps at three levels: the callback that picks the modules, the writer called
// directly through its library, and the probe program run as a child process. The child tests
// start the probe with a mode word in a temporary directory, then judge its exit status, its
// printed warnings and the files it left. Dumps are read back with DumpReader, so the checks look
// at the exception, threads and modules in the file and not at what the writer reported. The later
// tests force the fallback paths and the recursion limit by handing the probe a base path or a
// listener option.
TEST(MiniDumpCallback, LeavesOutUnreferencedModulesOnlyUnderTheSmallPolicy)
{
    struct Case {
        int policy;
        Platform::DWORD type;
        Platform::DWORD flags;
        int result;
        Platform::DWORD flagsAfter;
    };
    // Policy 1 with type 0 changes the flags: 0x5 lacks bit 0x10, so bit 0x1 is cleared and 0x4
    // remains, while 0x15 has bit 0x10 and stays as it is. Policy 2, or type 1 or 4, leaves 0x5
    // alone, and type 5 is answered with 0.
    const Case cases[] = {
        {1, 0, 0x5, 1, 0x4}, {1, 0, 0x15, 1, 0x15}, {2, 0, 0x5, 1, 0x5}, {1, 1, 0x5, 1, 0x5},
        {1, 4, 0x5, 1, 0x5}, {1, 5, 0x5, 0, 0x5},
    };
    for (const Case& entry : cases) {
        Platform::MINIDUMP_CALLBACK_INPUT input = {};
        input.CallbackType = entry.type;
        Platform::MINIDUMP_CALLBACK_OUTPUT output = {};
        output.ModuleWriteFlags = entry.flags;
        // The policy travels as the value of the pointer itself, not as the address of an int, so
        // the callback must convert it back and never dereference it.
        void* param = reinterpret_cast<void*>(static_cast<std::intptr_t>(entry.policy));
        EXPECT_EQ(entry.result, MSWindows::MiniDumpCallback(param, &input, &output)) << entry.policy << " " << entry.type;
        EXPECT_EQ(entry.flagsAfter, output.ModuleWriteFlags) << entry.policy << " " << entry.type;
    }
    Platform::MINIDUMP_CALLBACK_OUTPUT output = {};
    Platform::MINIDUMP_CALLBACK_INPUT input = {};
    // A missing input or a missing output is each refused with 0, tried one at a time so that
    // neither check can hide the other.
    EXPECT_EQ(0, MSWindows::MiniDumpCallback(nullptr, nullptr, &output));
    EXPECT_EQ(0, MSWindows::MiniDumpCallback(nullptr, &input, nullptr));
}

TEST(MiniDump, ReplacesAnExistingFileWithANewPrivateDumpThatReadsBack)
{
    const TestSupport::TemporaryDirectory directory;
    const fs::path file = directory.Path() / "CrashMiniDump.dmp";
    // 64 MiB of filler, far more than a dump is expected to need: if the old file were merely
    // overwritten from its start, its size would stay at 64 MiB and the size check below would
    // fail.
    std::ofstream(file) << std::string(64 << 20, 'x');
    // The old file is open to everyone, so the owner-only permissions expected later cannot have
    // been taken over from it.
    fs::permissions(file, fs::perms::all);
    // The second round finds the dump of the first in its place, so replacement is tried on a real
    // dump as well as on the filler.
    for (const char* policy : {"1", "0"}) {
        const TestSupport::ChildResult result = RunProbe("provider", {"dump", file.string(), policy}, directory.Path());
        ASSERT_TRUE(result.Exited(0)) << result;
        EXPECT_LT(fs::file_size(file), std::uintmax_t(64) << 20) << policy;
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(file).permissions() & fs::perms::all);
        const std::optional<DumpSummary> dump = DumpReader(file).Read();
        ASSERT_TRUE(dump.has_value()) << policy;
        // The probe prints its thread id after writing the dump, so the last "tid " in the output
        // is the one wanted. Adding 4 skips those characters, and the number ends at the line
        // break.
        const std::uint32_t tid = static_cast<std::uint32_t>(std::stoul(result.out.substr(result.out.rfind("tid ") + 4)));
        EXPECT_EQ(0xC0000005u, dump->exceptionCode);
        EXPECT_EQ(tid, dump->exceptionThread);
        EXPECT_NE(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), tid));
        // The program itself must stay in the module list under either policy, whatever else the
        // callback leaves out.
        EXPECT_NE(dump->modules.end(), std::find(dump->modules.begin(), dump->modules.end(), ProbePath("provider")))
            << policy;
    }
}

// The writer's calls to a callback that leaves out one thread and one module.
struct CallbackLog {
    // The two refused items come first because the test fills this struct by position; the call
    // lists start empty.
    std::uint32_t droppedThread;
    std::string droppedModule;
    // Callback type and thread id of each call, in call order. The type is kept because the test
    // must tell being asked about a thread from being told of one let in.
    std::vector<std::pair<Platform::DWORD, std::uint32_t>> threadCalls;
    std::vector<std::pair<Platform::DWORD, std::string>> moduleCalls;
};

// Records each call before answering it, so refused items are logged too. The parameter must point
// to a CallbackLog that outlives the write.
Platform::BOOL LoggingCallback(void* param, const Platform::MINIDUMP_CALLBACK_INPUT* input,
                               Platform::MINIDUMP_CALLBACK_OUTPUT*)
{
    auto& log = *static_cast<CallbackLog*>(param);
    // Both thread types get the same answer, so the dropped thread is refused at whichever stage
    // it is offered. Any other type falls through and is logged as a module call.
    if (input->CallbackType == Platform::kThreadCallback || input->CallbackType == Platform::kIncludeThreadCallback) {
        log.threadCalls.emplace_back(input->CallbackType, input->ThreadId);
        return input->ThreadId == log.droppedThread ? Platform::kFALSE : Platform::kTRUE;
    }
    // The path is stored as a std::string of its own, so the log can still be read after the
    // writer has returned and its library is closed.
    log.moduleCalls.emplace_back(input->CallbackType, input->Module.FullPath);
    return log.droppedModule == input->Module.FullPath ? Platform::kFALSE : Platform::kTRUE;
}

TEST(MiniDumpWriter, AsksTheCallbackAboutEachThreadAndModuleAndLeavesOutWhatItRefuses)
{
    // The provider is expected beside the test program. It is loaded by this full path because the
    // same string later serves as the name of the module to drop.
    const fs::path provider = fs::read_symlink("/proc/self/exe").parent_path() / "libQorDebugHelp.so";
    void* module = dlopen(provider.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, module) << dlerror();
    const auto write = reinterpret_cast<Platform::MiniDumpWriteDumpFunction>(dlsym(module, "MiniDumpWriteDump"));
    ASSERT_NE(nullptr, write);
    std::mutex mutex;
    std::condition_variable changed;
    std::uint32_t other = 0;
    bool done = false;
    // This second thread has to be alive and blocked during the write; if it had ended, its
    // absence from the dump would prove nothing about the callback.
    std::thread waiting([&] {
        std::unique_lock<std::mutex> lock(mutex);
        other = Platform::CurrentThreadId();
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition covers both orders: if the thread stored its id before this wait began,
        // the wait returns at once and the notification is not needed.
        changed.wait(lock, [&] { return other != 0; });
    }
    const TestSupport::TemporaryDirectory directory;
    // Refuses the waiting thread and the provider library, while the dumping thread and the other
    // modules are let in.
    CallbackLog log = {other, provider.string(), {}, {}};
    Platform::CONTEXT context = {};
    // The exception is made up: the registers are those of this point in the test, and the record
    // gets only a code.
    Platform::RtlCaptureContext(&context);
    Platform::EXCEPTION_RECORD record = {};
    record.ExceptionCode = 0xC0000005;
    Platform::EXCEPTION_POINTERS pointers = {&record, &context};
    Platform::MINIDUMP_EXCEPTION_INFORMATION exception = {Platform::CurrentThreadId(), &pointers, Platform::kTRUE};
    Platform::MINIDUMP_CALLBACK_INFORMATION callback = {&LoggingCallback, &log};
    Platform::DumpFile file((directory.Path() / "callback.dmp").string());
    EXPECT_EQ(Platform::kTRUE, write(nullptr, 0, file.Handle(), 0, &exception, nullptr, &callback));
    // The file is closed before it is read by name; the abandoned dump tested further down shows
    // that a dump never closed leaves no file.
    file.Close();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so the waiting thread cannot check the condition, miss this change
        // and then sleep through the notification.
        done = true;
    }
    changed.notify_all();
    // The join comes before the assertions below, since one that returned early would destroy a
    // joinable std::thread and end the program.
    waiting.join();
    // From here on the write pointer is no longer usable; the checks below need only the file and
    // the log.
    dlclose(module);

    const std::optional<DumpSummary> dump = DumpReader(directory.Path() / "callback.dmp").Read();
    ASSERT_TRUE(dump.has_value());
    // The refused thread is gone from the dump, while the thread that reported the exception is
    // still listed.
    EXPECT_EQ(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), other));
    EXPECT_EQ(exception.ThreadId, dump->exceptionThread);
    EXPECT_NE(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), exception.ThreadId));
    // Include-thread first; the thread callback only for a thread it let in.
    EXPECT_NE(log.threadCalls.end(), std::find(log.threadCalls.begin(), log.threadCalls.end(),
                                               std::make_pair(Platform::kIncludeThreadCallback, other)));
    EXPECT_EQ(log.threadCalls.end(), std::find(log.threadCalls.begin(), log.threadCalls.end(),
                                               std::make_pair(Platform::kThreadCallback, other)));
    EXPECT_NE(log.threadCalls.end(), std::find(log.threadCalls.begin(), log.threadCalls.end(),
                                               std::make_pair(Platform::kThreadCallback, exception.ThreadId)));
    // The refused module is absent, and because it was turned down at the include stage the writer
    // never went on to the module callback for it.
    EXPECT_EQ(dump->modules.end(), std::find(dump->modules.begin(), dump->modules.end(), provider.string()));
    EXPECT_EQ(log.moduleCalls.end(), std::find(log.moduleCalls.begin(), log.moduleCalls.end(),
                                               std::make_pair(Platform::kModuleCallback, provider.string())));
    // Goes from the dump back to the log: a module listed in the file must have been offered under
    // both callback types.
    for (const std::string& name : dump->modules) {
        for (const Platform::DWORD type : {Platform::kIncludeModuleCallback, Platform::kModuleCallback}) {
            EXPECT_NE(log.moduleCalls.end(),
                      std::find(log.moduleCalls.begin(), log.moduleCalls.end(), std::make_pair(type, name)))
                << type << " " << name;
        }
    }
}

// The files below `directory` whose names hold `piece`.
std::vector<fs::path> FilesNamedWith(const fs::path& directory, const std::string& piece)
{
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        // An empty piece is found at position 0 of any name, so passing "" lists every entry below
        // the directory, subdirectories included.
        if (entry.path().filename().string().find(piece) != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(MiniDump, ProcessKilledWhileItWritesTheDumpLeavesNoFile)
{
    const TestSupport::TemporaryDirectory directory;
    const fs::path file = directory.Path() / "CrashMiniDump.dmp";
    const TestSupport::ChildResult result = RunProbe("provider", {"abandon", file.string()}, directory.Path());
    // SIGKILL cannot be handled, so no destructor or exit code in the probe could have removed the
    // file.
    ASSERT_TRUE(result.KilledBy(SIGKILL)) << result;
    // Lists everything in the directory, so a partial dump under some temporary name would fail
    // this as well.
    EXPECT_EQ(std::vector<fs::path>(), FilesNamedWith(directory.Path(), ""));
}

TEST(MiniDump, MissingDirectoryGivesTheWarningAndNoFile)
{
    const TestSupport::TemporaryDirectory directory;
    const fs::path file = directory.Path() / "missing" / "CrashMiniDump.dmp";
    const TestSupport::ChildResult result = RunProbe("provider", {"dump", file.string(), "1"}, directory.Path());
    // A dump that cannot be written is only a warning: the probe carries on and exits normally.
    EXPECT_TRUE(result.Exited(0)) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Microsoft.DebugHelp] Failed to create minidump file named:\n\n" +
                                         file.string() + "\n\nwith the following error:\n\nNo such file or directory\n"))
        << result;
    // The missing parent directory must not be created on the way.
    EXPECT_FALSE(fs::exists(directory.Path() / "missing"));
}

// The files of that name anywhere below `directory`.
std::vector<fs::path> FindFiles(const fs::path& directory, const std::string& name)
{
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        // Compares the whole name, so "CrashMiniDump.dmp" does not also count
        // "CrashMiniDump2.dmp". The search goes into subdirectories because the fatal-error
        // directory has a time in its name, which a test cannot know beforehand.
        if (entry.path().filename() == name) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(UnhandledFault, WithProviderWritesTheDumpOfTheFaultingThread)
{
    const TestSupport::TemporaryDirectory directory;
    // With no base path given, the probe uses its working directory, which keeps the output inside
    // the temporary directory.
    const TestSupport::ChildResult result = RunProbe("provider", {"unhandled"}, directory.Path());
    // The filter ends the process with 255; a fault that was survived would give 0, and an
    // unhandled signal would not be an exit at all.
    EXPECT_TRUE(result.Exited(255)) << result;
    EXPECT_TRUE(Contains(result.out, "Fatal unhandled error")) << result;
    const std::vector<fs::path> dumps = FindFiles(directory.Path(), "CrashMiniDump.dmp");
    ASSERT_EQ(1u, dumps.size()) << result;
    const std::optional<DumpSummary> dump = DumpReader(dumps.front()).Read();
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(0xC0000005u, dump->exceptionCode);
    EXPECT_NE(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), dump->exceptionThread));
}

// Nested filters and fatal reports run on the faulting thread's stack, as they do outside the
// sanitizer build; AddressSanitizer's own alternate signal stack of a few pages would not hold them.
std::string OnTheThreadsOwnStack()
{
    // Options already set are kept and the new one is appended after a colon. The null check is
    // needed because a std::string must not be built from a null pointer.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    return std::string(sanitizer != nullptr ? sanitizer : "") + ":use_sigaltstack=0";
}

TEST(UnhandledFault, LimitOfThreeWritesThreeNumberedDumpsThenHalts)
{
    const TestSupport::TemporaryDirectory directory;
    const TestSupport::ChildResult result =
        TestSupport::ChildProcess({ProbePath("provider"), "unhandled", "", "limit3"})
            .WorkingDirectory(directory.Path().string())
            .Environment("ASAN_OPTIONS", OnTheThreadsOwnStack())
            .ErrorIntoOutput()
            .Run();
    EXPECT_TRUE(result.Exited(255)) << result;
    // The first dump has no number and the numbering starts at 2, so three reports give these
    // names.
    for (const char* name : {"CrashMiniDump.dmp", "CrashMiniDump2.dmp", "CrashMiniDump3.dmp"}) {
        const std::vector<fs::path> dumps = FindFiles(directory.Path(), name);
        ASSERT_EQ(1u, dumps.size()) << name << "\n" << result;
        EXPECT_TRUE(DumpReader(dumps.front()).Read().has_value()) << name;
    }
    EXPECT_TRUE(FindFiles(directory.Path(), "CrashMiniDump4.dmp").empty()) << result;
    // The listener faults on each report, so the filter is entered again until the limit of 3 is
    // passed, which the message counts as 4.
    EXPECT_TRUE(Contains(result.out, "warning: [Qor.Core.QorUnhandledExceptionFilter] Potential infinite error recursion "
                                     "was halted in QorUnhandledExceptionFilter after it was reentered 4 times\n"))
        << result;
}

TEST(UnhandledFault, TwoThreadsFaultingTogetherLeaveTheFirstDumpWhole)
{
    // The faults race each other: a number of runs, each of which must leave one whole dump.
    for (int run = 0; run < 10; ++run) {
        // A new directory for each run, so that files left by an earlier run are not counted.
        const TestSupport::TemporaryDirectory directory;
        const TestSupport::ChildResult result = RunProbe("provider", {"unhandled", "", "together"}, directory.Path());
        EXPECT_TRUE(result.Exited(255)) << run << "\n" << result;
        // The thread that lost the race must leave neither a half-written temporary file nor, as
        // checked next, a second numbered dump.
        EXPECT_EQ(std::vector<fs::path>(), FilesNamedWith(directory.Path(), ".tmp")) << run << "\n" << result;
        EXPECT_TRUE(FindFiles(directory.Path(), "CrashMiniDump2.dmp").empty()) << run << "\n" << result;
        const std::vector<fs::path> dumps = FindFiles(directory.Path(), "CrashMiniDump.dmp");
        ASSERT_EQ(1u, dumps.size()) << run << "\n" << result;
        const std::optional<DumpSummary> dump = DumpReader(dumps.front()).Read();
        ASSERT_TRUE(dump.has_value()) << run << "\n" << result;
        EXPECT_EQ(0xC0000005u, dump->exceptionCode) << run;
        // Either thread may have won, so the test asks only that the thread blamed is among those
        // in the dump.
        EXPECT_NE(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), dump->exceptionThread))
            << run;
    }
}

// The fatal-error directory cannot be made under a base path in /proc, so the fallback directory
// is made beside the program: a copy of the probe and the provider in `programFolder`, run in
// `directory`.
const char* const kUncreatableBase = "/proc/qorcore-none/";

TestSupport::ChildResult RunCopiedProbe(const fs::path& directory, const fs::path& programFolder,
                                        const std::vector<std::string>& arguments)
{
    const fs::path program = programFolder / "fault_probe";
    // copy_file fails when the target exists, so each call needs a program folder that does not
    // hold a copy yet.
    fs::copy_file(ProbePath("provider"), program);
    // The provider is copied next to the program because it is looked for there.
    fs::copy_file(std::string(SEH_PROBES) + "/provider/libQorDebugHelp.so", programFolder / "libQorDebugHelp.so");
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return TestSupport::ChildProcess(argv)
        .WorkingDirectory(directory.string())
        .Environment("ASAN_OPTIONS", OnTheThreadsOwnStack())
        .ErrorIntoOutput()
        .Run();
}

// A folder whose path is so long that the program and the provider still fit below it, but the
// fatal-error fallback directory ("FatalError_27-Dec-2026_23-31-19/") does not.
fs::path FolderWithoutRoomForTheFallback(const fs::path& parent)
{
    constexpr std::size_t kPathMax = 4096;
    // Links are resolved first, so that the length counted here is that of the real path.
    fs::path folder = fs::canonical(parent);
    // Adds pieces of 201 characters, slash included, while the path stays under 4072. From a
    // parent of 20 characters, 20 pieces give 4040; another would give 4241.
    while (folder.string().size() + 1 + 200 < kPathMax - 24) {
        folder /= std::string(200, 'd');
    }
    // Fills up to exactly 4072, in the example with a slash and 31 letters. "/libQorDebugHelp.so"
    // then ends at 4091 and fits, while the fallback directory needs 33 more characters, reaching
    // 4105 and passing the limit of 4096.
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
    // Resolved because the probe prints its working directory without links; the temporary path
    // itself might contain one.
    const std::string current = fs::canonical(directory.Path()).string() + "/";
    EXPECT_TRUE(Contains(result.out, "warning: [Qor.Core.QorUnhandledExceptionFilter] Storing minidump in fallback "
                                     "path of\n" + current + "\n"))
        << result;
    // Looked for directly in the directory, without a search, since neither fatal-error directory
    // could be made.
    ASSERT_TRUE(fs::exists(directory.Path() / "CrashMiniDump.dmp")) << result;
    EXPECT_TRUE(DumpReader(directory.Path() / "CrashMiniDump.dmp").Read().has_value());
}

TEST(UnhandledFault, FaultWhileTheFirstDumpIsWrittenIsHaltedAsRecursion)
{
    const TestSupport::TemporaryDirectory directory;
    // The program lies in a short path here, so only the requested base path fails. The listener
    // faults on the first warning and clears its flag beforehand, so the recursion warning that
    // follows can still be printed.
    const TestSupport::ChildResult result = RunCopiedProbe(directory.Path(), directory.Path(), {"unhandled", kUncreatableBase, "fault"});
    EXPECT_TRUE(result.Exited(255)) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Qor.Core.QorUnhandledExceptionFilter] Potential infinite error recursion "
                                     "was halted in QorUnhandledExceptionFilter after it was reentered 2 times\n"))
        << result;
    EXPECT_TRUE(Contains(result.out, "Fatal unhandled error")) << result;
}

} // namespace

