// UnloadTests.cpp - call stacks captured and errors raised on other threads while the library
// unloads, and while a fault ends the process, seen from a probe with the provider beside it.
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Runs the probe's mode 20 times, each in a folder of its own (a fault writes its report and dump
// there); every run must exit with `status` (the sanitizer builds fail a run that touches freed
// memory or races). `threadOptions` replaces ThreadSanitizer's options when not empty.
void ExpectEveryRunExits(const char* mode, int status, const std::string& threadOptions = std::string())
{
    const std::string probe = std::string(DEBUGHELP_PROBES) + "/provider/debughelp_probe";
    for (int run = 0; run < 20; ++run) {
        const TestSupport::TemporaryDirectory folder;
        TestSupport::ChildProcess child({probe, mode});
        child.WorkingDirectory(folder.Path().string());
        if (!threadOptions.empty()) {
            child.Environment("TSAN_OPTIONS", threadOptions);
        }
        const TestSupport::ChildResult result = child.Run();
        ASSERT_TRUE(result.Exited(status)) << mode << ", run " << run << ": " << result;
    }
}

} // namespace

TEST(DebugHelpUnload, ThreadsWalkingAndRaisingWhileMainReturns) { ExpectEveryRunExits("exit-while-walking", 0); }

// The unhandled-exception path runs inside the fault's signal handler, as the filter it stands for
// runs in the faulting thread; ThreadSanitizer's report of calls that are not async-signal-safe is
// off for this probe, its reports of races stay on.
TEST(DebugHelpUnload, FaultWhileOtherThreadsWalkEndsWithTheFatalStatus)
{
    const char* options = std::getenv("TSAN_OPTIONS");
    ExpectEveryRunExits("fault-while-walking", 255,
                        (options != nullptr ? std::string(options) + ":" : std::string()) + "report_signal_unsafe=0");
}
