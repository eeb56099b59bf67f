// Tests of range tests: the texts of each condition on either bound, bounds in other units, and
// the errors of the value or of a bound of other dimensions.
#include "Infrastructure/QorCore/RangeTest.h"

#include <gtest/gtest.h>

#include <functional>

using Qor::Core::RangeTest;
using Result = Qor::Core::Test::Result;
using Value = Qor::Core::UnitizedValue<double>;

namespace {

// A range test over the value its source gives; notes whether the value was asked for.
class ProbeRangeTest : public RangeTest {
public:
    using RangeTest::RangeTest;

    // Gives 5 m unless a test puts in another source, which may also throw.
    std::function<Value()> source = [] { return Value(5.0, "Meter"); };
    // Mutable because GetTestValue is const and still has to note the call.
    mutable bool asked = false;

protected:
    Value GetTestValue() const override
    {
        asked = true;
        return source();
    }
};

// Runs the test and returns its one result.
Result RunOnce(RangeTest& test)
{
    Qor::Core::Test::Results results;
    test.RunTest(results);
    // A wrong count is reported without ending the test. If there is no result at all, at(0)
    // throws instead of reading past the end.
    EXPECT_EQ(results.size(), 1u);
    return results.at(0);
}

Value Meters(double number) { return Value(number, "Meter"); }

} // namespace

TEST(RangeTest, EachConditionOnEitherBoundGivesItsText)
{
    const auto none = RangeTest::eNO_CONDITION;
    const auto gt = RangeTest::eGREATER_THAN;
    const auto lt = RangeTest::eLESS_THAN;
    const auto ge = RangeTest::eGREATER_OR_EQUAL;
    const auto le = RangeTest::eLESS_OR_EQUAL;
    // A number other than the five conditions above. The last cases of the table show that it
    // checks nothing and adds no text.
    const auto other = static_cast<RangeTest::ECondition>(7);
    // The value is 5 m.
    const struct {
        // Where a condition is eNO_CONDITION the bound beside it is only a filler and does not
        // appear in the text.
        double lower;
        // The condition is read from the value's side, while the text puts the lower bound first
        // and so turns the sign round: "greater than 4 m" prints as "4 m < Test value of 5 m".
        RangeTest::ECondition lowerCondition;
        double upper;
        RangeTest::ECondition upperCondition;
        Result::EType type;
        // A pass prints the relation that was required, a failure the opposite one that was found.
        // A failed lower bound has two spaces after the sign, a failed upper bound one, and the
        // comparison is exact. When both bounds hold, the value is printed once between them.
        const char* text;
    } cases[] = {
        {4, gt, 0, none, Result::ePASSED, "4 m < Test value of 5 m"},
        {5, gt, 0, none, Result::eFAILED, "5 m >=  Test value of 5 m"},
        {6, lt, 0, none, Result::ePASSED, "6 m > Test value of 5 m"},
        {5, lt, 0, none, Result::eFAILED, "5 m <=  Test value of 5 m"},
        {5, ge, 0, none, Result::ePASSED, "5 m <= Test value of 5 m"},
        {6, ge, 0, none, Result::eFAILED, "6 m >  Test value of 5 m"},
        {5, le, 0, none, Result::ePASSED, "5 m >= Test value of 5 m"},
        {4, le, 0, none, Result::eFAILED, "4 m <  Test value of 5 m"},
        {0, none, 4, gt, Result::ePASSED, "Test value of 5 m > 4 m"},
        {0, none, 5, gt, Result::eFAILED, "Test value of 5 m <= 5 m"},
        {0, none, 6, lt, Result::ePASSED, "Test value of 5 m < 6 m"},
        {0, none, 5, lt, Result::eFAILED, "Test value of 5 m >= 5 m"},
        {0, none, 5, ge, Result::ePASSED, "Test value of 5 m >= 5 m"},
        {0, none, 6, ge, Result::eFAILED, "Test value of 5 m < 6 m"},
        {0, none, 5, le, Result::ePASSED, "Test value of 5 m <= 5 m"},
        {0, none, 4, le, Result::eFAILED, "Test value of 5 m > 4 m"},
        {4, ge, 6, le, Result::ePASSED, "4 m <= Test value of 5 m <= 6 m"},
        {5, ge, 5, le, Result::ePASSED, "5 m <= Test value of 5 m <= 5 m"},
        {4.5, gt, 5.5, lt, Result::ePASSED, "4.5 m < Test value of 5 m < 5.5 m"},
        {4, ge, 4.5, le, Result::eFAILED, "Test value of 5 m > 4.5 m"},
        // A failed lower bound decides the text: the upper one is not checked.
        {6, ge, 4, le, Result::eFAILED, "6 m >  Test value of 5 m"},
        // Other conditions check nothing.
        {9, other, 6, le, Result::ePASSED, "Test value of 5 m <= 6 m"},
        {4, ge, 1, other, Result::ePASSED, "4 m <= Test value of 5 m"},
        {9, other, 1, other, Result::ePASSED, ""},
    };
    for (const auto& c : cases) {
        // A new test for each case, so no bound or unit is carried over from the one before.
        ProbeRangeTest test("range", Meters(c.lower), Meters(c.upper), c.lowerCondition, c.upperCondition);
        const Result result = RunOnce(test);
        EXPECT_EQ(result.GetType(), c.type) << c.text;
        EXPECT_EQ(result.GetText(), c.text);
        EXPECT_EQ(result.GetTestName(), "range");
    }
}

TEST(RangeTest, WithoutConditionsItPassesWithoutAskingForTheValue)
{
    // The bounds of 9 m and 1 m would refuse a value of 5 m, so the pass shows that they are not
    // looked at.
    ProbeRangeTest test("range", Meters(9), Meters(1), RangeTest::eNO_CONDITION, RangeTest::eNO_CONDITION);
    EXPECT_FALSE(test.HasTolerances());
    const Result result = RunOnce(test);
    EXPECT_EQ(result.GetType(), Result::ePASSED);
    EXPECT_EQ(result.GetText(), "No tolerance conditions for test");
    EXPECT_FALSE(test.asked);

    // Any condition other than eNO_CONDITION counts as a tolerance, even one that checks nothing.
    // The value is now asked for and the run passes with an empty text, not with the "No tolerance
    // conditions" one.
    test.SetUpperTolerance(Meters(1), static_cast<RangeTest::ECondition>(7));
    EXPECT_TRUE(test.HasTolerances());
    EXPECT_EQ(RunOnce(test).GetText(), "");
    EXPECT_TRUE(test.asked);
}

TEST(RangeTest, DefaultsAreUnitlessZeroBoundsThatTheValueMayEqual)
{
    ProbeRangeTest test;
    // The default bounds have no unit, so the value is given without one as well.
    test.source = [] { return Value(0.0); };
    EXPECT_EQ(test.GetName(), "Unnamed Range Test");
    EXPECT_TRUE(test.HasTolerances());
    // The starting values differ from those expected, so they must be overwritten by GetTolerances
    // for the checks to pass.
    Value lower(1.0, "Meter"), upper(1.0, "Meter");
    RangeTest::ECondition lowerCondition = RangeTest::eNO_CONDITION, upperCondition = RangeTest::eNO_CONDITION;
    test.GetTolerances(lower, lowerCondition, upper, upperCondition);
    EXPECT_EQ(lowerCondition, RangeTest::eGREATER_OR_EQUAL);
    EXPECT_EQ(upperCondition, RangeTest::eLESS_OR_EQUAL);
    EXPECT_EQ(lower.ToString(), "0");
    EXPECT_EQ(upper.ToString(), "0");
    EXPECT_TRUE(lower.GetUnits()->GetName().empty());

    const Result result = RunOnce(test);
    EXPECT_EQ(result.GetType(), Result::ePASSED);
    EXPECT_EQ(result.GetText(), "0 <= Test value of 0 <= 0");
}

TEST(RangeTest, BoundsInOtherUnitsAreComparedAndKeptInTheValuesUnit)
{
    ProbeRangeTest test;
    test.source = [] { return Value(1.0, "Meter"); };
    // Before the comparison the bounds are brought to the value's unit: 50 cm becomes 0.5 m and 2
    // km becomes 2000 m, and 1 m lies between them.
    test.SetLowerTolerance(Value(50.0, "Centimeter"), RangeTest::eGREATER_THAN);
    test.SetUpperTolerance(Value(2.0, "Kilometer"), RangeTest::eLESS_THAN);
    const Result result = RunOnce(test);
    EXPECT_EQ(result.GetType(), Result::ePASSED);
    EXPECT_EQ(result.GetText(), "0.5 m < Test value of 1 m < 2000 m");

    Value lower, upper;
    RangeTest::ECondition lowerCondition, upperCondition;
    // Read after the run on purpose. The run stores the converted bounds, so the centimeters and
    // kilometers that were set are no longer what comes back.
    test.GetTolerances(lower, lowerCondition, upper, upperCondition);
    EXPECT_EQ(lowerCondition, RangeTest::eGREATER_THAN);
    EXPECT_EQ(upperCondition, RangeTest::eLESS_THAN);
    EXPECT_EQ(lower.GetUnits()->GetName(), "Meter");
    EXPECT_DOUBLE_EQ(static_cast<double>(lower), 0.5);
    EXPECT_EQ(upper.ToString(), "2000 m");

    // 150 cm is more than 1 m, whatever the numbers alone say.
    test.SetLowerTolerance(Value(150.0, "Centimeter"), RangeTest::eGREATER_OR_EQUAL);
    // 150 cm is converted to 1.5 m, above the value of 1 m, so the lower bound fails. The upper
    // bound left from the first run does not enter the text.
    EXPECT_EQ(RunOnce(test).GetText(), "1.5 m >  Test value of 1 m");
}

TEST(RangeTest, ABoundOfOtherDimensionsIsAnErrorOfTheRun)
{
    const Value meters = Meters(5), seconds(1.0, "Second");
    const struct {
        // The wrong unit stands once on each side. In the second case the value of 5 m meets the
        // lower bound of 5 m, so the error comes from the upper one. Both cases give the same
        // text, because it is the bound that is converted to the value's unit.
        Value lower;
        Value upper;
    } cases[] = {{seconds, meters}, {meters, seconds}};
    for (const auto& c : cases) {
        ProbeRangeTest test("range", c.lower, c.upper);
        const Result result = RunOnce(test);
        EXPECT_EQ(result.GetType(), Result::eTEST_ERROR);
        EXPECT_EQ(result.GetText(), "Illegal unit conversion from \"Second\" to \"Meter\"");
        // Besides the text, the result carries an object for the failure.
        EXPECT_NE(result.GetFailure(), nullptr);
    }
}

TEST(RangeTest, AnErrorOfTheValueIsAnErrorOfTheRun)
{
    ProbeRangeTest test("range", Meters(0), Meters(10));
    // This unit name is not in the dictionary, so the error arises while the run is asking for the
    // value. RunTest turns it into a result instead of letting it out.
    test.source = [] { return Value(1.0, "Furlong Per Fortnight Squared"); };
    const Result result = RunOnce(test);
    EXPECT_EQ(result.GetType(), Result::eTEST_ERROR);
    EXPECT_EQ(result.GetText(), "Furlong Per Fortnight Squared unit not found in the unit dictionary");
    // The test object remembers the outcome too, apart from the result handed to the caller.
    EXPECT_EQ(test.GetResult(), Result::eTEST_ERROR);
}
