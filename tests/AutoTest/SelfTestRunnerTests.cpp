// Tests of qorcore-selftest's choice of suite and its report, run as a child process.
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using ::testing::HasSubstr;
using ::testing::Not;

TEST(SelfTestRunner, ASuiteChosenByNameRunsAloneWithALinePerTestAndTheTotals)
{
    for (const char* name : {"StringTools Tests", "TEST_StringTools"}) {
        const TestSupport::ChildResult result = TestSupport::ChildProcess({QORCORE_SELFTEST, "--suite", name}).Run();
        ASSERT_TRUE(result.Exited(0)) << result;
        EXPECT_THAT(result.out, HasSubstr("StringTools Tests\n  ok      TestTrimWS\n  ok      TestUpCase\n"
                                          "  ok      TestDownCase\n  ok      TestLineBreaks\n  ok      TestEscape\n"
                                          "  ok      TestUnEscape\n  ok      TestArray2Str\n  ok      TestStr2Array\n"
                                          "  ok      TestConversion\n  ok      TestSplitJoin\n"
                                          "  StringTools Tests: 10 passed, 0 failed\n"));
        EXPECT_THAT(result.out, HasSubstr("\n10 passed, 0 failed, 0 skipped\n"));
        EXPECT_THAT(result.out, Not(HasSubstr("PathName Tests")));
        EXPECT_THAT(result.out, Not(HasSubstr("PerformanceTimer Tests")));
        EXPECT_THAT(result.out, Not(HasSubstr("System facts")));
    }
}

TEST(SelfTestRunner, AnUnknownSuiteNamesTheSuitesAndRunsNothing)
{
    const TestSupport::ChildResult result = TestSupport::ChildProcess({QORCORE_SELFTEST, "--suite", "Nope"}).Run();
    EXPECT_TRUE(result.Exited(2)) << result;
    EXPECT_THAT(result.err, HasSubstr("no suite named \"Nope\""));
    EXPECT_THAT(result.err, HasSubstr("  PerformanceTimer Tests\n  StringTools Tests\n"));
    EXPECT_THAT(result.err, HasSubstr("  Qor::Core::Time Tests\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("passed")));
}

TEST(SelfTestRunner, ThePathNameSuiteLeavesNothingInTheFolderOfTemporaryFiles)
{
    const TestSupport::TemporaryDirectory temporary;
    const TestSupport::TemporaryDirectory work;
    const TestSupport::ChildResult result = TestSupport::ChildProcess({QORCORE_SELFTEST, "--suite", "PathName Tests"})
                                                .Environment("TMPDIR", temporary.Path().string())
                                                .WorkingDirectory(work.Path().string())
                                                .Run();
    ASSERT_TRUE(result.Exited(0)) << result;
    EXPECT_THAT(result.out, HasSubstr("  ok      File Delete\n"));
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
    EXPECT_TRUE(std::filesystem::is_empty(work.Path()));
}
