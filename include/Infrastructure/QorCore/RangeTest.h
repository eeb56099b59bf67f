// RangeTest.h - a test that a unit-carrying value lies within a lower and an upper bound.
#pragma once

#include "Infrastructure/QorCore/TestFramework.h"
#include "Infrastructure/QorCore/UnitizedValue.h"

#include <string>

namespace Qor {
namespace Core {

// Checks the value that a derived class gives through GetTestValue against two bounds, each with
// the relation the value must have to it. The result passes or fails with a text that shows how
// bound and value relate; the bounds are compared, and then printed, in the unit of the value.
class QORCORE_API RangeTest : public Test {
public:
    // The relation the value must have to a bound. Any other value checks nothing, like
    // eNO_CONDITION, but counts for HasTolerances.
    enum ECondition : int {
        eNO_CONDITION = 0,
        eGREATER_THAN = 1,
        eLESS_THAN = 2,
        eGREATER_OR_EQUAL = 3,
        eLESS_OR_EQUAL = 4
    };

    explicit RangeTest(const std::string& name = "Unnamed Range Test",
                       UnitizedValue<double> lowerBound = UnitizedValue<double>(),
                       UnitizedValue<double> upperBound = UnitizedValue<double>(),
                       ECondition lowerCondition = eGREATER_OR_EQUAL, ECondition upperCondition = eLESS_OR_EQUAL);
    ~RangeTest() override;

    void SetLowerTolerance(UnitizedValue<double> bound, ECondition condition);
    void SetUpperTolerance(UnitizedValue<double> bound, ECondition condition);
    void GetTolerances(UnitizedValue<double>& lowerBound, ECondition& lowerCondition,
                       UnitizedValue<double>& upperBound, ECondition& upperCondition) const;
    // True when either condition is not eNO_CONDITION.
    bool HasTolerances() const;

protected:
    // Passes with "No tolerance conditions for test", without asking for the value, when both
    // conditions are eNO_CONDITION. Otherwise checks the lower bound, then, unless that failed,
    // the upper one; each checked bound is converted in place into the value's unit. An error of
    // GetTestValue, or a bound whose unit has other dimensions than the value's, escapes.
    const Result Execute() const override;
    // The value under test.
    virtual UnitizedValue<double> GetTestValue() const = 0;

private:
    mutable UnitizedValue<double> m_lowerBound;
    mutable UnitizedValue<double> m_upperBound;
    ECondition m_lowerCondition;
    ECondition m_upperCondition;
};

} // namespace Core
} // namespace Qor
