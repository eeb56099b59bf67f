// RangeTest.cpp - checking a unit-carrying value against its bounds.
#include "Infrastructure/QorCore/RangeTest.h"

namespace Qor {
namespace Core {

namespace {

typedef UnitizedValue<double> Value;

// How bound and value relate, by condition, when the condition holds and when it fails. The
// lower texts read with the bound first, the upper ones with the value first.
struct RelationTexts {
    const char* lowerHolds;
    const char* lowerFails;
    const char* upperHolds;
    const char* upperFails;
};

const RelationTexts kRelations[] = {
    {"", "", "", ""},
    {" < ", " >= ", " > ", " <= "},  // eGREATER_THAN
    {" > ", " <= ", " < ", " >= "},  // eLESS_THAN
    {" <= ", " > ", " >= ", " < "},  // eGREATER_OR_EQUAL
    {" >= ", " < ", " <= ", " > "},  // eLESS_OR_EQUAL
};

bool IsChecked(RangeTest::ECondition condition)
{
    return condition >= RangeTest::eGREATER_THAN && condition <= RangeTest::eLESS_OR_EQUAL;
}

// Whether the value has the relation to the bound; the bound is compared in the value's unit.
bool Holds(RangeTest::ECondition condition, const Value& value, const Value& bound)
{
    switch (condition) {
    case RangeTest::eGREATER_THAN:
        return value > bound;
    case RangeTest::eLESS_THAN:
        return value < bound;
    case RangeTest::eGREATER_OR_EQUAL:
        return value >= bound;
    default:
        return value <= bound;
    }
}

// The outcome of one checked bound: whether its relation holds and the text of the relation.
struct BoundCheck {
    bool holds;
    std::string relation;
};

// Compares the value with the bound, then converts the bound in place into the value's unit.
BoundCheck CheckBound(RangeTest::ECondition condition, bool lower, const Value& value, Value& bound)
{
    const bool holds = Holds(condition, value, bound);
    const RelationTexts& texts = kRelations[condition];
    bound.ConvertTo(value.GetUnits());
    if (lower) {
        return {holds, holds ? texts.lowerHolds : texts.lowerFails};
    }
    return {holds, holds ? texts.upperHolds : texts.upperFails};
}

} // namespace

RangeTest::RangeTest(const std::string& name, UnitizedValue<double> lowerBound, UnitizedValue<double> upperBound,
                     ECondition lowerCondition, ECondition upperCondition)
    : Test(name),
      m_lowerBound(lowerBound),
      m_upperBound(upperBound),
      m_lowerCondition(lowerCondition),
      m_upperCondition(upperCondition)
{
}

RangeTest::~RangeTest() = default;

void RangeTest::SetLowerTolerance(UnitizedValue<double> bound, ECondition condition)
{
    m_lowerBound = bound;
    m_lowerCondition = condition;
}

void RangeTest::SetUpperTolerance(UnitizedValue<double> bound, ECondition condition)
{
    m_upperBound = bound;
    m_upperCondition = condition;
}

void RangeTest::GetTolerances(UnitizedValue<double>& lowerBound, ECondition& lowerCondition,
                              UnitizedValue<double>& upperBound, ECondition& upperCondition) const
{
    lowerBound = m_lowerBound;
    lowerCondition = m_lowerCondition;
    upperBound = m_upperBound;
    upperCondition = m_upperCondition;
}

bool RangeTest::HasTolerances() const
{
    return m_lowerCondition != eNO_CONDITION || m_upperCondition != eNO_CONDITION;
}

const Test::Result RangeTest::Execute() const
{
    if (!HasTolerances()) {
        return Result(GetName(), Result::ePASSED, "No tolerance conditions for test");
    }
    const Value value = GetTestValue();
    const std::string valueText = value.ToString();
    std::string lowerText;
    if (IsChecked(m_lowerCondition)) {
        const BoundCheck lower = CheckBound(m_lowerCondition, true, value, m_lowerBound);
        lowerText = m_lowerBound.ToString() + lower.relation;
        if (!lower.holds) {
            return Result(GetName(), Result::eFAILED, lowerText + " Test value of " + valueText);
        }
    }
    std::string upperText;
    if (IsChecked(m_upperCondition)) {
        const BoundCheck upper = CheckBound(m_upperCondition, false, value, m_upperBound);
        upperText = upper.relation + m_upperBound.ToString();
        if (!upper.holds) {
            return Result(GetName(), Result::eFAILED, "Test value of " + valueText + upperText);
        }
    }
    if (lowerText.empty() && upperText.empty()) {
        return Result(GetName(), Result::ePASSED, "");
    }
    return Result(GetName(), Result::ePASSED, lowerText + "Test value of " + valueText + upperText);
}

} // namespace Core
} // namespace Qor
