// Tests of qorcore-selftest's report: its lines and how checks and suite tests are counted.
#include "FrameworkProbes.h"
#include "SelfTest.h"
#include "SuiteRunner.h"

#include <boost/make_shared.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using namespace FrameworkProbes;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The tally's change while `work` runs.
SelfTest::Tally Counted(const std::function<void()>& work)
{
    // The start values are held by value, so the subtraction below still has them after the work
    // has moved the tally on. Earlier counts of the process drop out of the difference.
    const SelfTest::Tally before = SelfTest::RunTally();
    work();
    const SelfTest::Tally& after = SelfTest::RunTally();
    return {after.passed - before.passed, after.failed - before.failed, after.skipped - before.skipped};
}

// Without a callback the leaf passes. A callback that throws decides between FAILED and ERROR in
// the report.
boost::shared_ptr<ScriptedTest> Leaf(const std::string& name, std::function<void()> execute = nullptr)
{
    auto leaf = boost::make_shared<ScriptedTest>(name);
    leaf->execute = std::move(execute);
    return leaf;
}

} // namespace

// Runs one suite with a pass, a failure, an error, a disabled test and a disabled suite. Failure
// and error both count as failed, which gives 2.
TEST(SelfTestReport, ASuitePrintsEachTestAsItEndsAndItsTotalsAndCountsDisabledTestsAsSkipped)
{
    Qor::Core::TestSuite suite("Probe Tests");
    suite.AddTest(Leaf("passes"));
    suite.AddTest(Leaf("fails", [] { throw QorTest::Failure("a == b"); }));
    suite.AddTest(Leaf("errs", [] { throw std::runtime_error("no"); }));
    auto off = Leaf("off");
    off->Enable(false);
    suite.AddTest(off);
    auto offSuite = boost::make_shared<Qor::Core::TestSuite>("Off Tests");
    offSuite->AddTest(Leaf("x"));
    offSuite->AddTest(Leaf("y"));
    // A disabled suite prints neither its name nor its tests, but its two leaves count as skipped.
    // With the disabled test "off" that makes 3; the suite itself is not counted.
    offSuite->Enable(false);
    suite.AddTest(offSuite);

    std::ostringstream out;
    const SelfTest::Tally counted = Counted([&] { SelfTest::RunSuite(suite, out); });
    EXPECT_EQ(out.str(), "Probe Tests\n"
                         "  ok      passes\n"
                         "  FAILED  fails: a == b\n"
                         "  ERROR   errs: Unknown exception\n"
                         "  Probe Tests: 1 passed, 2 failed\n");
    EXPECT_EQ(counted.passed, 1);
    EXPECT_EQ(counted.failed, 2);
    EXPECT_EQ(counted.skipped, 3);
}

TEST(SelfTestReport, AFailedCheckNamesItsPlace)
{
    Qor::Core::TestSuite suite("Placed Tests");
    auto placed = Leaf("placed");
    // Raised with a code context, the failure carries a place, which the report appends as
    // "(here.cpp:12)". The failure thrown directly in the test above has none, and its line ends
    // with the text.
    placed->execute = [] { Qor::Core::Test::Failure("raised here").RaiseError(Qor::Core::CodeContext("here.cpp", 12), "Probe"); };
    suite.AddTest(placed);
    std::ostringstream out;
    SelfTest::RunSuite(suite, out);
    EXPECT_THAT(out.str(), HasSubstr("  FAILED  placed: raised here (here.cpp:12)\n"));
}

namespace {

// RunChecks finds the probe checks without being given them. While this is false they write no
// lines of their own and return true, so they add no failures to a run that is not about them.
bool g_runProbeChecks = false;

} // namespace

QOR_SELFTEST_CHECK(ProbeLines, "Probe check with lines", 1)
{
    if (!g_runProbeChecks) {
        return true;
    }
    out << "  a fact that counts as nothing\n";
    bool ok = SelfTest::Expect(out, true, "holds");
    // The &= operator evaluates its right side whatever ok holds, so a failed line does not
    // suppress the lines after it.
    ok &= SelfTest::Expect(out, false, "does not hold");
    return ok;
}

QOR_SELFTEST_CHECK(ProbeThrows, "Probe check that throws", 2)
{
    if (g_runProbeChecks) {
        SelfTest::Expect(out, true, "before the throw");
        throw std::runtime_error("broken");
    }
    return true;
}

// Returns false without an Expect line. The report shows just the title, and the failure appears
// in the tally alone.
QOR_SELFTEST_CHECK(ProbeFalse, "Probe check that returns false", 3)
{
    static_cast<void>(out);
    return !g_runProbeChecks;
}

// The three failures are the line "does not hold", the exception and the bare false. The first
// check also returns false, but its failed line has already been counted, so that return adds
// nothing. The two passes are "holds" and "before the throw".
TEST(SelfTestReport, EveryExpectLineIsATestAndACheckEndingOtherwiseCountsOneFailure)
{
    std::ostringstream out;
    g_runProbeChecks = true;
    const SelfTest::Tally counted = Counted([&] { SelfTest::RunChecks(out); });
    // Reset before the comparisons, so the probes are quiet again whatever the checks below find.
    g_runProbeChecks = false;
    EXPECT_EQ(out.str(), "Probe check with lines\n"
                         "  a fact that counts as nothing\n"
                         "  ok      holds\n"
                         "  FAILED  does not hold\n"
                         "Probe check that throws\n"
                         "  ok      before the throw\n"
                         "  FAILED  unexpected exception: broken\n"
                         "Probe check that returns false\n");
    EXPECT_EQ(counted.passed, 2);
    EXPECT_EQ(counted.failed, 3);
    EXPECT_THAT(out.str(), Not(HasSubstr("skipped")));
}
