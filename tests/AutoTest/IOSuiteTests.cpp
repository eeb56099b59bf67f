// Tests of the I/O self-test suite's own code: its children's lifetime and its range checks.
#include "AutoTest/TEST_io.h"
#include "AutoTest/TEST_ioValues.h"
#include "FrameworkProbes.h"

#include <boost/weak_ptr.hpp>

#include <gtest/gtest.h>

#include <vector>

using FrameworkProbes::QorTest;
using FrameworkProbes::ScriptedTest;
using Result = Qor::Core::Test::Result;

namespace {

// Runs the body as the execution of a test and returns its one result.
Result RunBody(const std::function<void()>& body)
{
    ScriptedTest test("values");
    test.execute = body;
    QorTest::Results results;
    test.RunTest(results);
    return results.at(0);
}

} // namespace

TEST(IOSuite, DestroyingTheSuiteReleasesItsChildrenAndDeletesItOnce)
{
    boost::shared_ptr<TEST_io> suite(new TEST_io);
    std::vector<boost::shared_ptr<QorTest>> children;
    suite->GetTests(children);
    ASSERT_FALSE(children.empty());
    const std::vector<boost::weak_ptr<QorTest>> watched(children.begin(), children.end());
    children.clear();
    suite.reset();
    for (const boost::weak_ptr<QorTest>& child : watched) {
        EXPECT_TRUE(child.expired());
    }
}

TEST(IOSuiteValues, AnEmptyRangePasses)
{
    int untouched[] = {7};
    const Result result = RunBody([&] {
        FillValues(untouched, untouched, 1, 1);
        TestValues("k", untouched, untouched, 1, 1);
    });
    EXPECT_EQ(result.GetType(), Result::ePASSED) << result.GetText();
    EXPECT_EQ(untouched[0], 7);
}

TEST(IOSuiteValues, AFilledRangePassesItsOwnSequence)
{
    std::vector<int> values(6);
    FillValues(values.begin(), values.end(), 4, -3);
    EXPECT_EQ(values, (std::vector<int>{4, 1, -2, -5, -8, -11}));
    const Result result = RunBody([&] { TestValues("k", values.begin(), values.end(), 4, -3); });
    EXPECT_EQ(result.GetType(), Result::ePASSED) << result.GetText();
}

TEST(IOSuiteValues, TheFirstWrongElementAloneIsNamedWithBothValues)
{
    const struct {
        std::vector<int> values;
        int start;
        int step;
        const char* text;
    } cases[] = {
        {{1, 2, 7, 4, 9}, 1, 1, "Expected value of 3 != stored value of 7 for data with key: k"},
        {{0, -2, -4, 5, -9}, 0, -2, "Expected value of -6 != stored value of 5 for data with key: k"},
        {{-1, 2}, 1, 1, "Expected value of 1 != stored value of -1 for data with key: k"},
    };
    for (const auto& c : cases) {
        const Result result = RunBody([&] { TestValues("k", c.values.begin(), c.values.end(), c.start, c.step); });
        EXPECT_EQ(result.GetType(), Result::eFAILED) << c.text;
        EXPECT_EQ(result.GetText(), c.text);
    }
}
