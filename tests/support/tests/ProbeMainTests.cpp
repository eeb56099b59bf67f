// ProbeMainTests.cpp - the shared main of probe programs refuses a missing or unknown mode; the probes' debug sink.
#include "TestSupport/ChildProcess.h"
#include "TestSupport/ProbeMain.h"

#include <gtest/gtest.h>

using TestSupport::ChildProcess;
using TestSupport::ChildResult;

// Runs the probe program as a child process and compares its exit status and both output streams
// with what its shared main should do. A missing or unknown mode must leave standard output empty
// and explain itself on standard error, and debug text must appear on standard output.
TEST(ProbeMain, MissingOrUnknownModeIsRefusedWithTheKnownModes)
{
    struct Case {
        std::vector<std::string> argv;
        std::string problem;
    };
    // The modes are expected sorted by name, not in the order of the probe's table, so a new mode
    // that sorts before "echo" or after "signal" changes these texts. "Echo" shows that case
    // matters.
    const Case cases[] = {
        {{SUPPORT_PROBE}, ": no mode given; the modes are: close-streams-and-hang copy-input cwd debug-output echo"},
        {{SUPPORT_PROBE, "no-such-mode", "echo"}, ": unknown mode \"no-such-mode\"; the modes are: close-streams-and-hang"},
        {{SUPPORT_PROBE, "Echo"}, ": unknown mode \"Echo\";"},
    };
    for (const Case& item : cases) {
        const ChildResult run = ChildProcess(item.argv).Run();
        EXPECT_TRUE(run.Exited(TestSupport::kUnknownProbeMode)) << run;
        EXPECT_EQ("", run.out);
        // Position 0 means that the message starts with the program's path, not merely contains
        // it.
        EXPECT_EQ(0u, run.err.find(SUPPORT_PROBE + item.problem)) << run.err;
        EXPECT_NE(std::string::npos, run.err.find(" signal streams\n")) << run.err;
    }
}

TEST(ProbeMain, DebugTextOfAProbeGoesToStandardOutput)
{
    const ChildResult run = ChildProcess({SUPPORT_PROBE, "debug-output"}).Run();
    ASSERT_TRUE(run.Exited(0)) << run;
    EXPECT_EQ(0u, run.out.find("[debug] from the library\nafter")) << run.out;
}
