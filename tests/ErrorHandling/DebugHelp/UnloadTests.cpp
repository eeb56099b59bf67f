// UnloadTests.cpp - call stacks captured and errors raised on other threads while the library
// unloads, and while a fault ends the process, seen from a probe with the provider beside it.
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs the probe's mode 20 times, each in a folder of its own (a fault writes its report and dump
// there); every run must exit with `status` (the sanitizer builds fail a run that touches freed
// memory or races).
void ExpectEveryRunExits(const char* mode, int status)
{
    const std::string probe = std::string(DEBUGHELP_PROBES) + "/provider/debughelp_probe";
    for (int run = 0; run < 20; ++run) {
        const TestSupport::TemporaryDirectory folder;
        const TestSupport::ChildResult result =
            TestSupport::ChildProcess({probe, mode}).WorkingDirectory(folder.Path().string()).Run();
        ASSERT_TRUE(result.Exited(status)) << mode << ", run " << run << ": " << result;
    }
}

} // namespace

TEST(DebugHelpUnload, ThreadsWalkingAndRaisingWhileMainReturns) { ExpectEveryRunExits("exit-while-walking", 0); }

TEST(DebugHelpUnload, FaultWhileOtherThreadsWalkEndsWithTheFatalStatus)
{
    ExpectEveryRunExits("fault-while-walking", 255);
}
