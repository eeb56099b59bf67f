// Tests of the checks: TEST_CHECK's failure texts and place, and TestEquals's texts.
// clang-format off: the checks below are written with the spacing their expected texts show.
#include "FrameworkProbes.h"

#include "Infrastructure/QorCore/TestCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace FrameworkProbes;
using Qor::Core::TestEquals;
using Result = Qor::Core::Test::Result;

namespace {

// Runs small bodies through RunBody and compares the type and text of the Result that comes back,
// so a check that fails inside a body is data for the outer test and does not end it. Most cases
// sit in tables that pair a body with its expected text. One test also reads the failure's unwind
// stack to see where the check stood.
std::string Name() { return "\\server"; }
bool Call(int, const char*) { return false; }

} // namespace

// Runs of blanks and line breaks in the condition shrink to one space, but a string literal keeps
// its own: "a ,  b" stays as it is. Escapes stay as spelled too, so the four backslashes in the
// source are four in the text. A second argument replaces the condition's text.
TEST(TestCheck, AFailedCheckFailsWithTheConditionAsWritten)
{
    const std::string s = "a", t = "b";
    const struct {
        std::function<void()> body;
        const char* text;
    } cases[] = {
        {[&] { TEST_CHECK( s == t ); }, "s == t"},
        {[&] { TEST_CHECK( (unsigned char)165 ==    std::stoi( "166" ) ); }, "(unsigned char)165 == std::stoi( \"166\" )"},
        {[&] { TEST_CHECK( Name() == "\\\\server" ); }, "Name() == \"\\\\\\\\server\""},
        {[&] { TEST_CHECK( Call (1,
                                 "a ,  b") ); }, "Call (1, \"a ,  b\")"},
        {[&] { TEST_CHECK( s == t, "own text" ); }, "own text"},
        {[&] { TEST_CHECK( s == t, s + " is not " + t ); }, "a is not b"},
    };
    for (const auto& c : cases) {
        const Result result = RunBody(c.body);
        EXPECT_EQ(result.GetType(), Result::eFAILED) << c.text;
        EXPECT_EQ(result.GetText(), c.text);
    }
}

TEST(TestCheck, AHoldingCheckDoesNothingAndEvaluatesItsConditionOnce)
{
    // A macro that evaluated its condition twice would leave 2 here, so the final count catches it
    // even if both checks held.
    int evaluated = 0;
    const Result result = RunBody([&] {
        TEST_CHECK( ++evaluated == 1 );
        TEST_CHECK( evaluated == 1, "once" );
    });
    EXPECT_EQ(result.GetType(), Result::ePASSED);
    EXPECT_EQ(evaluated, 1);
}

TEST(TestCheck, TheFirstFailedCheckEndsTheBody)
{
    bool after = false;
    const Result result = RunBody([&] {
        TEST_CHECK( 1 == 2 );
        // Reached only if the failed check returned to the body, so the flag tells leaving the
        // body from merely recording a failure.
        after = true;
    });
    EXPECT_EQ(result.GetText(), "1 == 2");
    EXPECT_FALSE(after);
}

// The check's place names the class and method it stands in.
class TestCheckProbe {
public:
    // Static because the probe is a temporary inside the body and is gone when the test reads the
    // line.
    static int failingLine;
    void FailingMethod()
    {
        // Must stay directly above the check: the + 1 stands for the next line, and a line put
        // between them makes the expected place wrong.
        failingLine = __LINE__ + 1;
        TEST_CHECK( failingLine < 0 );
    }
};
int TestCheckProbe::failingLine = 0;

TEST(TestCheck, TheFailureIsRaisedUnderItsLogNameWithThePlaceOfTheCheck)
{
    // Has to exist before the body runs, so that it is there when the failure is raised.
    AlertRecorder recorder;
    const Result result = RunBody([] { TestCheckProbe().FailingMethod(); });
    ASSERT_EQ(recorder.raised.size(), 1u);
    EXPECT_EQ(recorder.raised[0].message, "failingLine < 0");
    EXPECT_EQ(recorder.raised[0].logName, "Qor.Core.Test.Failure");
    ASSERT_NE(result.GetFailure(), nullptr);
    const auto unwind = result.GetFailure()->GetUnwindStack();
    // The stack can be missing or empty, and front() needs an entry, so the test stops here in
    // either case.
    ASSERT_TRUE(unwind && !unwind->empty());
    const Qor::Core::CodeContext& place = unwind->front();
    // Only the end of the path is compared, because the part before it depends on where the
    // sources are built.
    EXPECT_THAT(place.Get(Qor::Core::CodeContext::sFILE), ::testing::EndsWith("tests/AutoTest/TestCheckTests.cpp"));
    EXPECT_EQ(place.Get(Qor::Core::CodeContext::sLINE), std::to_string(TestCheckProbe::failingLine));
    EXPECT_EQ(place.Get(Qor::Core::CodeContext::sFUNCTION), "TestCheckProbe::FailingMethod");
    EXPECT_EQ(place.Get(Qor::Core::CodeContext::sSIGNATURE), "void TestCheckProbe::FailingMethod()");
    EXPECT_FALSE(place.Get(Qor::Core::CodeContext::sBUILD_TIME).empty());
}

// The delta is inclusive: 0.5 and 0.75 differ by exactly 0.25, which binary floating point holds
// without rounding, and the check passes. A NaN on either side passes as well, even with a delta
// of 0. Values are printed with six significant digits, so 1.0 / 3 reads 0.333333.
TEST(TestEquals, FailsWithTheExpectedAndActualValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::function<void()> body;
        const char* text; // empty: the check holds
    } cases[] = {
        {[] { TestEquals(3, 3, QOR_CODE_CONTEXT()); }, ""},
        {[] { TestEquals(3, 4, QOR_CODE_CONTEXT()); }, "expected: 3 but was: 4"},
        {[] { TestEquals(-7, 7, QOR_CODE_CONTEXT()); }, "expected: -7 but was: 7"},
        {[] { TestEquals(1.0, 1.1, 0.05, QOR_CODE_CONTEXT()); }, "expected: 1 within a delta of: 0.05 but was: 1.1"},
        {[] { TestEquals(1.0, 1.1, 0.2, QOR_CODE_CONTEXT()); }, ""},
        {[] { TestEquals(1.0 / 3, 2.0 / 3, 0.1, QOR_CODE_CONTEXT()); },
         "expected: 0.333333 within a delta of: 0.1 but was: 0.666667"},
        {[] { TestEquals(1.5f, 2.0f, 0.1f, QOR_CODE_CONTEXT()); }, "expected: 1.5 within a delta of: 0.1 but was: 2"},
        {[] { TestEquals(1e-30f, 2e-30f, 1e-31f, QOR_CODE_CONTEXT()); },
         "expected: 1e-30 within a delta of: 1e-31 but was: 2e-30"},
        {[] { TestEquals(0.5f, 0.75f, 0.25f, QOR_CODE_CONTEXT()); }, ""},
        {[] { TestEquals(0.5, 0.75, 0.25, QOR_CODE_CONTEXT()); }, ""},
        {[nan] { TestEquals(nan, 1.0, 0.0, QOR_CODE_CONTEXT()); }, ""},
        {[nan] { TestEquals(1.0f, static_cast<float>(nan), 0.0f, QOR_CODE_CONTEXT()); }, ""},
    };
    for (const auto& c : cases) {
        const Result result = RunBody(c.body);
        const std::string text = c.text;
        EXPECT_EQ(result.GetType(), text.empty() ? Result::ePASSED : Result::eFAILED) << text;
        // For a case that holds only the type is compared; its text is not looked at.
        if (!text.empty()) {
            EXPECT_EQ(result.GetText(), text);
        }
    }
}
