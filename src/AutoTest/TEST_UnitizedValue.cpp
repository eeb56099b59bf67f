// TEST_UnitizedValue.cpp - the unit-carrying-value self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_UnitizedValue.h"

#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Infrastructure/QorCore/UnitDescriptor.h"
#include "Infrastructure/QorCore/UnitDictionary.h"
#include "Infrastructure/QorCore/UnitizedValue.h"

#include <string>

using Qor::Core::TestEquals;
using Qor::Core::UnitDescriptor;
using Qor::Core::UnitDictionary;

// Checks arithmetic on numbers that carry a unit, by computing a result, converting it to a named
// unit and comparing the plain number within a small tolerance. The constructor registers the test
// methods under their display names, and each builds its own values, so none depends on another
// having run. Conversions outside the built-in units go through a fixture of two dictionaries,
// where a unit name is found only if the right dictionary is set on the value or passed with the
// call. Refused conversions arrive as exceptions, which some steps expect and others report as
// failures.
typedef Qor::Core::UnitizedValue<double> TUnitized;

namespace {

// Two default dictionaries, each with a derived unit that no other dictionary holds: "Second per
// Meter" ("spm") in the first, "Hour per Mile" ("hpm") in the second, both quotients of units of
// the first. The dictionaries hold the descriptors through NoDelete pointers. Members go in reverse
// order: the four units looked up, "Hour per Mile", the second dictionary (which reads no unit as it
// goes), "Second per Meter", the first dictionary.
class DerivedUnitFixture {
public:
    DerivedUnitFixture();

    // Declaration order matters: this dictionary is built before the unit pointers below, which
    // the constructor fills by looking names up in it.
    UnitDictionary first;
    UnitDescriptor secondPerMeter;
    UnitDictionary second;
    UnitDescriptor hourPerMile;

private:
    // Names the quotient of the two units and adds it to the dictionary.
    static void AddQuotient(UnitDictionary& dictionary, UnitDescriptor& unit, const UnitDictionary::UnitPtr& numerator,
                            const UnitDictionary::UnitPtr& denominator, const std::string& name, const std::string& symbol);

    // These pointers are the operands of the two quotients, and both pairs come from the first
    // dictionary, even for the unit that goes into the second.
    UnitDictionary::UnitPtr m_Second;
    UnitDictionary::UnitPtr m_Meter;
    UnitDictionary::UnitPtr m_Hour;
    UnitDictionary::UnitPtr m_Mile;
};

// The two derived descriptors start as placeholders and get their factor, dimensions and names in
// the body, once the operands have been looked up.
DerivedUnitFixture::DerivedUnitFixture()
    : first(true), secondPerMeter("", ""), second(true), hourPerMile("", ""),
      m_Second(first.LookupUnit("Second", UnitDictionary::UnitPtr())), m_Meter(first.LookupUnit("Meter", UnitDictionary::UnitPtr())),
      m_Hour(first.LookupUnit("Hour", UnitDictionary::UnitPtr())), m_Mile(first.LookupUnit("Mile", UnitDictionary::UnitPtr()))
{
    AddQuotient(first, secondPerMeter, m_Second, m_Meter, "Second per Meter", "spm");
    AddQuotient(second, hourPerMile, m_Hour, m_Mile, "Hour per Mile", "hpm");
}

// Works on the caller's descriptor in place, because the dictionary stores a pointer to that very
// object and not to a temporary. The descriptor must therefore live as long as the dictionary may
// read it.
void DerivedUnitFixture::AddQuotient(UnitDictionary& dictionary, UnitDescriptor& unit, const UnitDictionary::UnitPtr& numerator,
                                     const UnitDictionary::UnitPtr& denominator, const std::string& name, const std::string& symbol)
{
    unit = *numerator / *denominator;
    // The name is set before the unit is added, since the dictionary finds units by name.
    unit.SetName(name);
    unit.SetAbbreviation(symbol);
    dictionary.AddUnit(UnitDictionary::UnitPtr(&unit, Qor::Core::NoDelete()));
}

// Converts the value of a derived arithmetic result; a refused conversion fails the test.
void ConvertDerived(TUnitized& c, const std::string& unitName)
{
    try {
        c.ConvertTo(unitName);
    } catch (TUnitized::XNoUnitConversion&) {
        // Reached when the result has other dimensions than the named unit, which means that the
        // arithmetic combined the units wrongly.
        TEST_CHECK(false, "The operation resulted in improper units");
    }
}

} // namespace

TEST_UnitizedValue::TEST_UnitizedValue() : TestSuite("UnitizedValue Tests")
{
    typedef Qor::Core::TestMethod<TEST_UnitizedValue> Method;
    // The test methods need a shared pointer to the suite, but they do not own it: NoDelete keeps
    // the release of the last pointer from deleting this object.
    const boost::shared_ptr<TEST_UnitizedValue> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("UnitizedValue Comparison Test", &TEST_UnitizedValue::TestComparison, self)));
    AddTest(boost::shared_ptr<Method>(new Method("UnitizedValue Conversion Test", &TEST_UnitizedValue::TestConversion, self)));
    AddTest(boost::shared_ptr<Method>(new Method("UnitizedValue Math Test", &TEST_UnitizedValue::TestMath, self)));
    AddTest(boost::shared_ptr<Method>(new Method("UnitizedValue Output Test", &TEST_UnitizedValue::TestOutput, self)));
}

TEST_UnitizedValue::~TEST_UnitizedValue() = default;

// Uses two equal lengths and a longer one, 12, 12 and 15 inches, so that each operator is seen
// with equal operands and with unequal ones in both orders.
void TEST_UnitizedValue::TestComparison()
{
    TUnitized test(12.0, "Inch");
    TUnitized test2(12.0, "Inch");
    TUnitized test3(15.0, "Inch");

    TEST_CHECK( test == test );
    TEST_CHECK( test2 == test2 );
    TEST_CHECK( test == test2 );
    TEST_CHECK( !(test != test2) );
    TEST_CHECK( !(test < test2) );
    TEST_CHECK( !(test > test2) );
    TEST_CHECK( test <= test2 );
    TEST_CHECK( test >= test2 );

    TEST_CHECK( !(test3 == test2) );
    TEST_CHECK( test3 != test2 );
    TEST_CHECK( !(test3 < test2) );
    TEST_CHECK( test2 < test3 );
    TEST_CHECK( test3 > test2 );
    TEST_CHECK( !(test2 > test3) );
    TEST_CHECK( !(test3 <= test2) );
    TEST_CHECK( test2 <= test3 );
    TEST_CHECK( test3 >= test2 );
    TEST_CHECK( !(test2 >= test3) );
}

void TEST_UnitizedValue::TestConversion()
{
    TUnitized a(1.0, "Mile per Hour");
    // Starts without a unit. The assignment below must bring the unit along with the number, or
    // the conversion to a speed would be refused.
    TUnitized b(0.0);
    b = a;
    b.ConvertTo("Meter per Second");
    // The stored numbers now differ, 0.44704 against 1, so equality has to take the units into
    // account: 1609.344 m / 3600 s = 0.44704 m/s.
    TEST_CHECK( b == a );
    TestEquals( 0.44704, (double)b, 1e-6, QOR_CODE_CONTEXT() );

    try {
        // A speed cannot become a length. The exception is the expected outcome, hence the empty
        // handler, and reaching the next line is the failure.
        b.ConvertTo("Meter");
        TEST_CHECK(false, "Succesfully converted un-convertible units");
    } catch (TUnitized::XNoUnitConversion&) {
    }

    a = TUnitized(3.0, "Fahrenheit");
    b = a;
    b.ConvertTo("Celsius");
    TEST_CHECK( b == a );
    // Temperature scales need an offset as well as a factor: (3 - 32) * 5 / 9 = -16.111. The
    // factor alone would give 1.667.
    TestEquals( -16.1111111111, (double)b, 1e-5, QOR_CODE_CONTEXT() );

    DerivedUnitFixture fixture;
    a = TUnitized(5.0, "Hour per Mile", fixture.second);
    // A conversion by name alone searches the value's local dictionary, and "Second per Meter" is
    // defined in the first one, while the value's unit came from the second.
    a.SetLocalDictionary(fixture.first);
    try {
        a.ConvertTo("Second per Meter");
    } catch (TUnitized::XUnitNotFound&) {
        TEST_CHECK(false, "Unable to find the unit in the dictionary");
    } catch (TUnitized::XNoUnitConversion&) {
        TEST_CHECK(false, "Unable to convert units");
    }
    // One hour per mile is 3600 s / 1609.344 m = 2.2369363 s/m, and five times that is 11.1846815.
    TestEquals( 11.1846814603, (double)a, 1e-6, QOR_CODE_CONTEXT() );

    try {
        // The local dictionary is still the first one, which lacks this unit, so the second is
        // passed for this call. The round trip must give back the 5.
        a.ConvertTo("Hour per Mile", fixture.second);
    } catch (TUnitized::XUnitNotFound&) {
        TEST_CHECK(false, "Unable to find the unit in the dictionary");
    }
    TestEquals( 5.0, (double)a, 1e-6, QOR_CODE_CONTEXT() );
}

void TEST_UnitizedValue::TestMath()
{
    TUnitized a(2.0, "Inch");
    TUnitized b(3.0, "Inch");
    TUnitized c(0.0);
    TUnitized two(2.0);

    c = a + b;
    // Converting before each comparison fixes the unit of the number, so the check does not depend
    // on which unit the sum itself chose.
    c.ConvertTo("Inch");
    TestEquals( 5.0, (double)c, 0.000001, QOR_CODE_CONTEXT() );
    c = b - a;
    c.ConvertTo("Inch");
    TestEquals( 1.0, (double)c, 0.000001, QOR_CODE_CONTEXT() );
    // The steps from here on reuse the previous result: 1 - 3 = -2, then -2 + 2 = 0 inches.
    c -= b;
    c.ConvertTo("Inch");
    TestEquals( -2.0, (double)c, 0.000001, QOR_CODE_CONTEXT() );
    c += a;
    c.ConvertTo("Inch");
    TestEquals( 0.0, (double)c, 0.000001, QOR_CODE_CONTEXT() );
    c = a * b;
    c.ConvertTo("Square Inch");
    TestEquals( 6.0, (double)c, 0.000001, QOR_CODE_CONTEXT() );
    // Dividing 6 square inches by 2 inches must lead back to a length, 3 inches, and multiplying
    // by 2 inches to an area again.
    c /= a;
    c.ConvertTo("Inch");
    TEST_CHECK( c.IsEqual( b, 0.000001 ) );
    TestEquals( 3.0, (double)c, 0.000001, QOR_CODE_CONTEXT() );
    c *= a;
    c.ConvertTo("Square Inch");
    TestEquals( 6.0, (double)c, 0.000001, QOR_CODE_CONTEXT() );

    // A unitless factor keeps the length's unit, on either side of a product.
    c = a * two;
    TEST_CHECK( !c.GetUnits()->IsUnitless() );
    TEST_CHECK( c.GetUnits()->GetName() == a.GetUnits()->GetName() );
    TestEquals( 4.0, (double)c, 0.000001, QOR_CODE_CONTEXT() );
    c = two * a;
    TEST_CHECK( !c.GetUnits()->IsUnitless() );
    TEST_CHECK( c.GetUnits()->GetName() == a.GetUnits()->GetName() );
    TestEquals( 4.0, (double)c, 0.000001, QOR_CODE_CONTEXT() );
    c = a / two;
    TEST_CHECK( !c.GetUnits()->IsUnitless() );
    TEST_CHECK( c.GetUnits()->GetName() == a.GetUnits()->GetName() );
    TestEquals( 1.0, (double)c, 0.000001, QOR_CODE_CONTEXT() );
    c = two / a;
    // The quotient is a reciprocal length, so it has a unit but not the name of the operand's
    // unit.
    TEST_CHECK( !c.GetUnits()->IsUnitless() );

    a = TUnitized(2.0, "Nanometer");
    b = TUnitized(3.0, "Celsius");
    try {
        // A length and a temperature have no common unit, so both the sum and the difference must
        // throw before a result is assigned.
        c = a + b;
        TEST_CHECK(false, "Successfully combined incompatible units");
    } catch (TUnitized::XNoUnitConversion&) {
    }
    try {
        c = a - b;
        TEST_CHECK(false, "Successfully combined incompatible units");
    } catch (TUnitized::XNoUnitConversion&) {
    }

    // Only the conversions are guarded: the arithmetic must not raise at all.
    a = TUnitized(12.3f, "Micrometer");
    b = TUnitized(3.4f, "Minute");
    // The chain checks dimensions rather than numbers: length / time is a speed, a speed / length
    // is a frequency, length / time squared is an acceleration, and that times time squared is a
    // length again.
    c = a / b;
    ConvertDerived(c, "Meter per Second");
    c /= a;
    ConvertDerived(c, "Hertz");
    c = a / (b * b);
    ConvertDerived(c, "Meter per Second Squared");
    c *= (b * b);
    ConvertDerived(c, "Meter");

    TUnitized d(10.0, "Degree");
    TUnitized e(2.0);
    TUnitized f = d / e;
    TEST_CHECK( f.GetUnits()->IsDimensionallyEquivalent(*(d.GetUnits())) );
    // An angle counts as a dimension of its own here, so a degree must not match a value without a
    // unit.
    TEST_CHECK( !f.GetUnits()->IsDimensionallyEquivalent(*(e.GetUnits())) );
    TUnitized g = d * TUnitized( 2.0 );
    TEST_CHECK( *(g.GetUnits()) == *(d.GetUnits()) );
    // 10 * 2 = 20 is exact in binary floating point, which allows so tight a tolerance.
    TestEquals( (double)d * 2, (double)g, 2.220446049250313e-16, QOR_CODE_CONTEXT() );
    // The operand's own unit must keep its name after the product has been formed.
    TEST_CHECK( d.GetUnits()->GetName() == "Degree" );
    TUnitized d2(10.0, "Degree");
    g = d2 / TUnitized( 2.0 );
    TEST_CHECK( *(g.GetUnits()) == *(d2.GetUnits()) );
    TestEquals( (double)d2 * 0.5, (double)g, 2.220446049250313e-16, QOR_CODE_CONTEXT() );
    TEST_CHECK( d2.GetUnits()->GetName() == "Degree" );

    TUnitized uvPositive(3.0);
    TUnitized uvNegative = -uvPositive;
    // Checked after the unary minus, which must return a new value and leave its operand at 3.
    TEST_CHECK( 0.0 < (double)uvPositive );
    TEST_CHECK( 0.0 > (double)uvNegative );
    TEST_CHECK( TUnitized( 0.0 ) == (uvPositive + uvNegative) );
    TUnitized uvTest(uvPositive);
    uvTest.Negate();
    TEST_CHECK( -3.0 == (double)uvTest );
    // Negate changes the value in place and also yields it: -3 becomes 3 within the expression,
    // and -3 + 3 = 0.
    TEST_CHECK( TUnitized( 0.0 ) == (uvNegative + uvTest.Negate()) );
    TEST_CHECK( 3.0 == (double)uvTest );
    TEST_CHECK( TUnitized( 0.0 ) == (uvPositive - uvTest) );
}

void TEST_UnitizedValue::TestOutput()
{
    TUnitized value(1.0, "Meter");
    std::string result = value.ToString();
    TEST_CHECK( result == "1 m" );

    value = TUnitized(52.3f, "Celsius");
    result = value.ToString();
    // 52.3f is not exactly 52.3 once widened to double, so the expected text relies on the output
    // being rounded to a few digits.
    TEST_CHECK( result == "52.3 C" );

    DerivedUnitFixture fixture;
    value = TUnitized(5.0, "Hour per Mile", fixture.second);
    result = value.ToString();
    TEST_CHECK( result == "5 hpm" );

    value.SetLocalDictionary(fixture.first);
    // The text is converted without a separate ConvertTo, and the name is looked up in the local
    // dictionary set above: 5 * 2.2369363 = 11.1847 when rounded.
    result = value.ToString("Second per Meter");
    TEST_CHECK( result == "11.1847 spm" );

    result = value.ToString("Hour per Mile", fixture.second);
    TEST_CHECK( result == "5 hpm" );
}
