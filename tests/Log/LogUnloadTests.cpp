// LogUnloadTests.cpp - logging while the library unloads and after its shut-down, seen from a probe.
#include "TestSupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kStartupLine = "Error handling started up via initial throw...\n";

} // namespace

TEST(LogUnload, MessageWithoutLogManagerGoesToStandardOutput)
{
    struct Case {
        const char* mode;
        std::string output;
    };
    const Case cases[] = {
        {"unload", kStartupLine + "main done\n"
                                  "unloading: 1, new logger: none\n"
                                  "Log message during QorCore.dll shutdown:\n"
                                  "Logger: Probe.Unload\n"
                                  "Severity: 3\n"
                                  "Message: from a destructor"},
        {"after-shutdown", kStartupLine + "manager: none\n"
                                          "Log message during QorCore.dll shutdown:\n"
                                          "Logger: Probe.Unload\n"
                                          "Severity: 2\n"
                                          "Message: after 1\n"
                                          "main done\n"},
    };
    for (const Case& c : cases) {
        const TestSupport::ChildResult run = TestSupport::ChildProcess({LOG_PROBE, c.mode}).Run();
        EXPECT_EQ(run.out, c.output) << c.mode;
        EXPECT_TRUE(run.Exited(0)) << c.mode << ": " << run;
    }
}

// The shut-down leaves the writer behind while a handler holds it (after the 10 s wait); the
// handler, released, still finds the manager whole through the pointer it read before.
TEST(LogUnload, HandlerHoldingTheWriterPastShutdownUsesTheManagerWhenItResumes)
{
    const TestSupport::ChildResult run = TestSupport::ChildProcess({LOG_PROBE, "handler-after-shutdown"}).Run();
    EXPECT_EQ(run.out, kStartupLine + "manager: none\nlate logger: yes\nlate shutdown returned\nmain done\n");
    EXPECT_TRUE(run.Exited(0)) << run;
}

namespace {

// Eight producers log, looking the manager up for every entry, through a logger kept from the start,
// or through the manager's pointer read once at the start. Each case runs 20 times: every run ends
// cleanly (the sanitizer builds fail a run that touches freed memory or races).
void ExpectEveryRunClean(const char* mode)
{
    for (int run = 0; run < 20; ++run) {
        const TestSupport::ChildResult result = TestSupport::ChildProcess({LOG_PROBE, mode}).Run();
        ASSERT_TRUE(result.Exited(0)) << mode << ", run " << run << ": " << result;
    }
}

} // namespace

TEST(LogUnload, ProducersLoggingWhileMainReturns) { ExpectEveryRunClean("exit-while-logging"); }

TEST(LogUnload, ProducersLoggingWhileTheLibraryShutsDown) { ExpectEveryRunClean("shutdown-while-logging"); }
