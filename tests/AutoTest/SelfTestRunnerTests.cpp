// Tests of qorcore-selftest's choice of suite and its report, run as a child process.
#include "AutoTest/TEST_io.h"
#include "SuiteRunner.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The names of the tests below the suite that are no suites themselves, in the order they run.
void AppendLeafNames(const Qor::Core::TestSuite& suite, std::vector<std::string>& names)
{
    std::vector<boost::shared_ptr<Qor::Core::Test>> tests;
    suite.GetTests(tests);
    for (const boost::shared_ptr<Qor::Core::Test>& test : tests) {
        // The cast tells suites from leaves: a suite is entered and its own name left out, so the
        // list matches the tests that get a result line.
        if (const auto* child = dynamic_cast<const Qor::Core::TestSuite*>(test.get())) {
            AppendLeafNames(*child, names);
        } else {
            names.push_back(test->GetName());
        }
    }
}

} // namespace

// The title and the class name must select the same suite and give the same report. The text in
// one piece fixes the order of the ten lines and the suite's total right after them.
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
        // This is the total of the whole run, which also names skipped tests; the suite's own
        // total above starts with its title. Equal numbers show that nothing else was counted.
        EXPECT_THAT(result.out, HasSubstr("\n10 passed, 0 failed, 0 skipped\n"));
        EXPECT_THAT(result.out, Not(HasSubstr("PathName Tests")));
        EXPECT_THAT(result.out, Not(HasSubstr("PerformanceTimer Tests")));
        EXPECT_THAT(result.out, Not(HasSubstr("System facts")));
    }
}

// A suite nested in the module test suite's tree and an exported suite outside it, by name or class.
TEST(SelfTestRunner, ASuiteOfTheTreeOrAnExportedSuiteChosenByNameRunsAlone)
{
    // Each suite is asked for by title and by class. The enclosing title must not appear in the
    // output, which shows that a nested suite runs without its parent's report around it.
    const struct {
        const char* name;
        const char* suite;
        const char* enclosing;
        int tests;
    } cases[] = {{"XML Tests", "XML Tests", "I/O Tests", 2},
                 {"TEST_io::XMLTests", "XML Tests", "I/O Tests", 2},
                 {"Qor::Core::Dictionary Tests", "Qor::Core::Dictionary Tests", "QorCore Tests", 4},
                 {"TEST_QorDictionary", "Qor::Core::Dictionary Tests", "QorCore Tests", 4}};
    for (const auto& test : cases) {
        const TestSupport::ChildResult result = TestSupport::ChildProcess({QORCORE_SELFTEST, "--suite", test.name}).Run();
        ASSERT_TRUE(result.Exited(0)) << test.name << ": " << result;
        const std::string count = std::to_string(test.tests);
        // The title followed at once by an ok line shows that this is the heading of the run and
        // not a mention of the name elsewhere.
        EXPECT_THAT(result.out, HasSubstr(std::string(test.suite) + "\n  ok      "));
        EXPECT_THAT(result.out, HasSubstr("  " + std::string(test.suite) + ": " + count + " passed, 0 failed\n"));
        EXPECT_THAT(result.out, HasSubstr("\n" + count + " passed, 0 failed, 0 skipped\n"));
        EXPECT_THAT(result.out, Not(HasSubstr(test.enclosing)));
        EXPECT_THAT(result.out, Not(HasSubstr("System facts")));
    }
}

// A wrong name ends with exit code 2. The message and the list of choices go to the error stream,
// and the normal output shows no totals.
TEST(SelfTestRunner, AnUnknownSuiteNamesTheSuitesAndRunsNothing)
{
    const TestSupport::ChildResult result = TestSupport::ChildProcess({QORCORE_SELFTEST, "--suite", "Nope"}).Run();
    EXPECT_TRUE(result.Exited(2)) << result;
    EXPECT_THAT(result.err, HasSubstr("no suite named \"Nope\""));
    EXPECT_THAT(result.err, HasSubstr("The suites are:\n  QorCore Tests\n  Smart Pointer Tests\n"));
    EXPECT_THAT(result.err, HasSubstr("  PerformanceTimer Tests\n  StringTools Tests\n"));
    // The list covers the nested suites too: XML Tests stands directly after I/O Tests, which
    // contains it, and before the next suite.
    EXPECT_THAT(result.err, HasSubstr("  I/O Tests\n  XML Tests\n  UnitDescriptor Tests\n"));
    EXPECT_THAT(result.err, HasSubstr("  Qor::Core::Time Tests\n  Qor::Core::Thread Tests\n  QorRWMutex Tests\n"
                                      "  Qor::Core::Dictionary Tests\n"));
    EXPECT_THAT(result.out, Not(HasSubstr("passed")));
}

// The child gets an empty folder as TMPDIR and another as its working directory, so whatever the
// suite leaves behind shows up in one of them.
TEST(SelfTestRunner, ThePathNameSuiteLeavesNothingInTheFolderOfTemporaryFiles)
{
    const TestSupport::TemporaryDirectory temporary;
    const TestSupport::TemporaryDirectory work;
    const TestSupport::ChildResult result = TestSupport::ChildProcess({QORCORE_SELFTEST, "--suite", "PathName Tests"})
                                                .Environment("TMPDIR", temporary.Path().string())
                                                .WorkingDirectory(work.Path().string())
                                                .Run();
    ASSERT_TRUE(result.Exited(0)) << result;
    // Empty folders would also result from a run that did nothing, so the output has to show a
    // file test that passed.
    EXPECT_THAT(result.out, HasSubstr("  ok      File Delete\n"));
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
    EXPECT_TRUE(std::filesystem::is_empty(work.Path()));
}

// TMPDIR names a folder that does not exist. The suite must still pass, must not create that
// folder and must leave nothing in the working directory it falls back to.
TEST(SelfTestRunner, WithoutAFolderOfTemporaryFilesTheIOSuiteWorksInTheWorkingDirectoryAndLeavesItEmpty)
{
    const TestSupport::TemporaryDirectory parent;
    const TestSupport::TemporaryDirectory work;
    const TestSupport::ChildResult result = TestSupport::ChildProcess({QORCORE_SELFTEST, "--suite", "I/O Tests"})
                                                .Environment("TMPDIR", (parent / "missing").string())
                                                .WorkingDirectory(work.Path().string())
                                                .Run();
    ASSERT_TRUE(result.Exited(0)) << result;
    std::vector<std::string> names;
    // The expected names come from the suite class itself, so a test added to it is covered here
    // without an edit. Nine direct tests and the two inside XML Tests give eleven.
    AppendLeafNames(TEST_io(), names);
    // With no names the loop below would check nothing and the expected total would be 0.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        EXPECT_THAT(result.out, HasSubstr("  ok      " + name + "\n"));
    }
    EXPECT_THAT(result.out, HasSubstr("  I/O Tests: " + std::to_string(names.size()) + " passed, 0 failed\n"));
    EXPECT_FALSE(std::filesystem::exists(parent / "missing"));
    EXPECT_TRUE(std::filesystem::is_empty(work.Path()));
}

// Unlike the suites above, this one leaves a file on purpose, so the child gets a working
// directory of its own to keep the file out of other tests' way.
TEST(SelfTestRunner, TheUnitDescriptorSuiteChosenByClassLeavesItsFileInTheWorkingDirectory)
{
    const TestSupport::TemporaryDirectory work;
    const TestSupport::ChildResult result = TestSupport::ChildProcess({QORCORE_SELFTEST, "--suite", "TEST_UnitDescriptor"})
                                                .WorkingDirectory(work.Path().string())
                                                .Run();
    ASSERT_TRUE(result.Exited(0)) << result;
    EXPECT_THAT(result.out, HasSubstr("  UnitDescriptor Tests: 6 passed, 0 failed\n"));
    EXPECT_TRUE(std::filesystem::is_regular_file(work.Path() / "UnitDescriptorSerialization.bin"));
}

TEST(SelfTestRunner, TakesItsOptionsInAnyOrderAndRefusesBadOnes)
{
    const TestSupport::ChildResult chosen =
        TestSupport::ChildProcess({QORCORE_SELFTEST, "--watchdog", "600", "--suite", "StringTools Tests"}).Run();
    ASSERT_TRUE(chosen.Exited(0)) << chosen;
    // The pattern needs a count of at least one, so a suite that ran no tests would not match.
    EXPECT_THAT(chosen.out, ::testing::ContainsRegex("\n  StringTools Tests: [1-9][0-9]* passed, 0 failed\n"));
    EXPECT_THAT(chosen.err, Not(HasSubstr("watchdog")));
    // The refused arguments are a zero, a word in place of a number, an option without its value,
    // an empty value, a repeated option and an unknown one. All end with exit code 2 and the usage
    // text.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--watchdog", "0"}, {"--watchdog", "ten"}, {"--watchdog"}, {"--trace", ""}, {"--suite", "a", "--suite", "b"},
             {"--verbose", "1"}}) {
        // The program comes first and its arguments follow, as the child process expects them in
        // one list.
        std::vector<std::string> argv{QORCORE_SELFTEST};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const TestSupport::ChildResult refused = TestSupport::ChildProcess(argv).Run();
        EXPECT_TRUE(refused.Exited(2)) << arguments.front() << ": " << refused;
        EXPECT_THAT(refused.err, HasSubstr("usage: qorcore-selftest"));
    }
}

// The order is part of the contract: the lookup test below picks suites by their index in this
// list.
TEST(SelfTestRunner, RunsTheModuleTestSuiteThenTheExportedSuitesOutsideIt)
{
    std::vector<std::string> names;
    for (const auto& suite : SelfTest::MakeSuites()) {
        names.push_back(suite->GetName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"QorCore Tests", "Qor::Core::Thread Tests", "QorRWMutex Tests",
                                                "Qor::Core::Dictionary Tests"}));
}

// By test name or class, the root, a suite of its tree and an exported suite outside it alike.
TEST(SelfTestRunner, FindsASuiteAnywhereInTheTreeOrAmongTheExportedSuites)
{
    const SelfTest::Suites suites = SelfTest::MakeSuites();
    // Comparing the pointers shows that FindSuite returns the very object held in the list, not a
    // new suite of the same kind. The nested suites below are compared by title.
    EXPECT_EQ(SelfTest::FindSuite(suites, "QorCore Tests"), suites[0]);
    EXPECT_EQ(SelfTest::FindSuite(suites, "QorRWMutex Tests"), suites[2]);
    EXPECT_EQ(SelfTest::FindSuite(suites, "TEST_QorThread"), suites[1]);
    EXPECT_EQ(SelfTest::FindSuite(suites, "Qor::Core::Dictionary Tests"), suites[3]);
    const struct {
        const char* name;
        const char* found;
    } cases[] = {{"PathName Tests", "PathName Tests"}, {"TEST_UnitizedValue", "UnitizedValue Tests"},
                 {"Qor::Core::Time Tests", "Qor::Core::Time Tests"},
                 {"XML Tests", "XML Tests"}, {"TEST_io::XMLTests", "XML Tests"}, {"TEST_SmartPtr", "Smart Pointer Tests"}};
    for (const auto& test : cases) {
        const boost::shared_ptr<Qor::Core::TestSuite> suite = SelfTest::FindSuite(suites, test.name);
        ASSERT_TRUE(suite) << test.name;
        EXPECT_EQ(suite->GetName(), test.found);
    }
    // These must give a null pointer: a name nobody has, the name of a single test, and a class
    // name with the keyword in front. Names match whole and apply to suites alone.
    for (const char* name : {"Nope", "TestSetBase", "class TEST_PathName", ""}) {
        EXPECT_FALSE(SelfTest::FindSuite(suites, name)) << name;
    }
}

