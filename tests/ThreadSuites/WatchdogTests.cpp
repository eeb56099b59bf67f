// Tests of the self-test runner's watchdog, in a probe program that blocks under it.
#include "TestSupport/ChildProcess.h"
#include "Watchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

// Runs the probe program as a child process with a limit of 2 s, lets the watchdog end it, and
// checks the exit status and the report on standard error. The counts are all zero because the one
// test the probe notes never finishes.
TEST(SelfTestWatchdog, ARunThatBlocksEndsWithStatus124AndAReportOfItsTestAndThreads)
{
    const TestSupport::ChildResult result = TestSupport::ChildProcess({WATCHDOG_PROBE, "block", "2"}).Run();
    ASSERT_TRUE(result.Exited(SelfTest::kWatchdogStatus)) << result;
    EXPECT_THAT(result.err, HasSubstr("watchdog-probe: watchdog: the run did not finish within 2 s\n"));
    EXPECT_THAT(result.err, HasSubstr("  suite: Probe Tests\n  test: Blocks for ever\n"));
    EXPECT_THAT(result.err, HasSubstr("  so far: 0 passed, 0 failed, 0 skipped\n"));
    EXPECT_THAT(result.err, HasSubstr(" probe-blocked S\n"));
    EXPECT_THAT(result.err, HasSubstr("watchdog-probe: watchdog: exiting with status 124\n"));
    EXPECT_THAT(result.out, ::testing::IsEmpty());
}
