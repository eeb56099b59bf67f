// TEST_UnitDescriptor.cpp - the unit-descriptor self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_UnitDescriptor.h"

#include "Infrastructure/QorCore/BinaryFileStream.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Infrastructure/QorCore/UnitDescriptor.h"
#include "Infrastructure/QorCore/UnitDescriptor_Temperature.h"
#include "Infrastructure/QorCore/UnitDictionary.h"

#include <sstream>

using Qor::Core::TestEquals;
using Qor::Core::UnitDescriptor;
using Qor::Core::UnitDescriptor_Celsius;
using Qor::Core::UnitDescriptor_Fahrenheit;

// Exercises unit descriptors from simple construction up to a round trip through a binary file.
// The constructor registers the test methods under display names, and each test then builds its
// own descriptors, so no test depends on what another left behind. The arithmetic and
// serialization tests draw their base units from a dictionary of their own, while the others make
// descriptors directly. Expected results are mostly relations between descriptors, such as a
// quotient compared with the same quotient built another way.
TEST_UnitDescriptor::TEST_UnitDescriptor() : TestSuite("UnitDescriptor Tests")
{
    typedef Qor::Core::TestMethod<TEST_UnitDescriptor> Method;
    // The tests need a shared_ptr to the suite, but this one must not own it: with the default
    // deleter, the suite would be deleted a second time when the last copy goes. The pointer is
    // therefore valid only as long as the suite itself.
    const boost::shared_ptr<TEST_UnitDescriptor> self(this, Qor::Core::NoDelete());
    // A method runs as part of the suite only if it is registered here, so a new test needs its
    // own AddTest line besides its declaration.
    AddTest(boost::shared_ptr<Method>(new Method("Test construction/destruction", &TEST_UnitDescriptor::TestConstruction, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test accessor methods", &TEST_UnitDescriptor::TestAccessors, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test numeric converter methods", &TEST_UnitDescriptor::TestNumericConverters, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test assignment and comparison operators", &TEST_UnitDescriptor::TestAssignmentAndComparison, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test arithmetic and comparison operators", &TEST_UnitDescriptor::TestArithmeticAndComparison, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test serialization", &TEST_UnitDescriptor::TestSerialization, self)));
}

TEST_UnitDescriptor::~TEST_UnitDescriptor() = default;

void TEST_UnitDescriptor::TestConstruction()
{
    UnitDescriptor udBoring;
    TEST_CHECK( udBoring.GetName() == "" );
    TEST_CHECK( udBoring.GetAbbreviation() == "" );
    TEST_CHECK( udBoring.IsUnitless() );

    UnitDescriptor udSoSo("SoSo", "nada");
    TEST_CHECK( udSoSo.GetName() == "SoSo" );
    TEST_CHECK( udSoSo.GetAbbreviation() == "nada" );
    TEST_CHECK( udSoSo.IsUnitless() );

    // A conversion factor does not give a unit a dimension: ten of a unitless base is still
    // unitless.
    UnitDescriptor udInteresting("Bunch", "b", 10.0, udBoring);
    TEST_CHECK( udInteresting.GetName() == "Bunch" );
    TEST_CHECK( udInteresting.GetAbbreviation() == "b" );
    TEST_CHECK( udInteresting.IsUnitless() );

    UnitDescriptor udThrilling(udInteresting);
    TEST_CHECK( udThrilling.GetName() == udInteresting.GetName() );
    TEST_CHECK( udThrilling.GetAbbreviation() == udInteresting.GetAbbreviation() );
    TEST_CHECK( udThrilling.IsUnitless() );

    try {
        // A factor of zero has to be refused in the constructor, since converting from base units
        // divides by the factor. The failing check below is reached only if nothing was thrown; an
        // exception of another type is not caught here.
        UnitDescriptor("Illegal", "i", 0.0, udBoring);
        TEST_CHECK(false, "Failed to throw exception constructing a UnitDescriptorwith an illegal conversion factor");
    } catch (Qor::Core::InvalidParameter&) {
    }
}

void TEST_UnitDescriptor::TestAccessors()
{
    UnitDescriptor ud;
    ud.SetName("some unit name");
    ud.SetAbbreviation("sun");
    TEST_CHECK( ud.GetName() == "some unit name" );
    TEST_CHECK( ud.GetAbbreviation() == "sun" );
}

void TEST_UnitDescriptor::TestNumericConverters()
{
    UnitDescriptor ud1;
    UnitDescriptor ud2("", "", 10.0, ud1);
    // The factor multiplies on the way to base units and divides on the way back. With ud1 at a
    // factor of 1, 123 becomes 1230 one way and 12.3 the other.
    TEST_CHECK( ud2.ConvertToBaseUnits(123) == 10 * ud1.ConvertToBaseUnits(123) );
    TEST_CHECK( ud2.ConvertFromBaseUnits(123) == ud1.ConvertFromBaseUnits(123) / 10 );
    TEST_CHECK( ud2.ConvertFromBaseUnits(ud2.ConvertToBaseUnits(123)) == 123 );

    // Through pointers to the scales, so that the calls are the virtual ones.
    boost::shared_ptr<UnitDescriptor_Celsius> ud3(new UnitDescriptor_Celsius);
    boost::shared_ptr<UnitDescriptor_Fahrenheit> ud4(new UnitDescriptor_Fahrenheit);
    // Both scales must meet at the same base value: 3 degrees Fahrenheit is (3 - 32) * 5 / 9 =
    // -16.111 degrees Celsius, or 257.0389 kelvin. The comparison is exact, so even reordering the
    // arithmetic in a conversion can break it through rounding.
    TEST_CHECK( ud3->ConvertToBaseUnits(-16.11111111111111) == ud4->ConvertToBaseUnits(3.0) );
    // Goes back from kelvin, 257.0389 - 273.15 = -16.1111, with a tolerance because the
    // subtraction leaves rounding error.
    TestEquals( -16.11111111111111, ud3->ConvertFromBaseUnits(257.0388888888889), 1e-5, QOR_CODE_CONTEXT() );
    TEST_CHECK( ud3->ConvertFromBaseUnits(ud3->ConvertToBaseUnits(5.0)) == 5.0 );
}

void TEST_UnitDescriptor::TestAssignmentAndComparison()
{
    UnitDescriptor ud1("ud1", "1");
    TEST_CHECK( ud1 == ud1 );

    UnitDescriptor ud2(ud1);
    UnitDescriptor ud3(ud2);
    TEST_CHECK( ud1 == ud2 );
    TEST_CHECK( ud2 == ud3 );
    TEST_CHECK( ud3 == ud1 );

    // Renaming the original must leave its copies alone, and a different name is enough to make
    // two descriptors unequal, whichever side each stands on.
    ud1.SetName("not ud1");
    TEST_CHECK( ud1 != ud2 );
    TEST_CHECK( ud2 != ud1 );

    // ud3 still has the first name and abbreviation, so this pair differs in the abbreviation
    // alone.
    ud2.SetAbbreviation("not 1");
    TEST_CHECK( ud3 != ud2 );
    TEST_CHECK( ud2 != ud3 );
}

void TEST_UnitDescriptor::TestArithmeticAndComparison()
{
    Qor::Core::UnitDictionary dict(true);

    boost::shared_ptr<UnitDescriptor> meter = dict.LookupUnit("Meter", boost::shared_ptr<UnitDescriptor>());
    TEST_CHECK( meter );
    TEST_CHECK( !meter->IsUnitless() );

    boost::shared_ptr<UnitDescriptor> second = dict.LookupUnit("Second", boost::shared_ptr<UnitDescriptor>());
    TEST_CHECK( second );
    TEST_CHECK( !second->IsUnitless() );

    // The compound operators change their left side, so they work on copies and leave *meter
    // intact for the comparisons that follow.
    UnitDescriptor mps(*meter);
    mps /= *second;
    TEST_CHECK( mps == *meter / *second );
    TEST_CHECK( !mps.IsUnitless() );

    UnitDescriptor ms(*meter);
    ms *= *second;
    TEST_CHECK( ms == *meter * *second );
    TEST_CHECK( ms != *meter / *second );

    boost::shared_ptr<UnitDescriptor> inch = dict.LookupUnit("Inch", boost::shared_ptr<UnitDescriptor>());
    TEST_CHECK( inch );
    TEST_CHECK( !inch->IsUnitless() );

    // Length divided by length cancels, so the result is unitless even though a factor of about
    // 39.37 remains.
    UnitDescriptor meter_per_inch = *meter / *inch;
    TEST_CHECK( meter_per_inch.IsUnitless() );

    // Meters per hour and meters per second share their dimensions but differ by a factor of 3600.
    // Dimensional equivalence ignores that factor; equality does not.
    UnitDescriptor hour("Hour", "hr", 3600.0, *second);
    UnitDescriptor mph = *meter / hour;
    TEST_CHECK( mph.IsDimensionallyEquivalent(mps) );
    TEST_CHECK( mps.IsDimensionallyEquivalent(mph) );
    TEST_CHECK( mph != mps );

    UnitDescriptor cm("Centimeter", "cm", 0.01, *meter);
    // Counting exponents, length gives 1 + 1 - 1 = 1 and time gives 1 - 1 - 1 = -1, which is again
    // length over time. The leftover scale from centimeters and hours plays no part.
    TEST_CHECK( mph.IsDimensionallyEquivalent(cm * *meter * *second / hour / hour / *meter) );
    // A default descriptor has no dimensions, so it matches a product whose lengths cancel
    // completely.
    TEST_CHECK( UnitDescriptor().IsDimensionallyEquivalent(*meter * *meter / *meter / *meter) );
    TEST_CHECK( mps.ConvertFromBaseUnits(mps.ConvertToBaseUnits(123)) == 123 );
}

void TEST_UnitDescriptor::TestSerialization()
{
    Qor::Core::UnitDictionary dict(true);
    boost::shared_ptr<UnitDescriptor> pMeter = dict.LookupUnit("Meter", boost::shared_ptr<UnitDescriptor>());
    boost::shared_ptr<UnitDescriptor> pSecond = dict.LookupUnit("Second", boost::shared_ptr<UnitDescriptor>());
    // A derived unit is included so that the round trip also covers a descriptor made by division,
    // not just dictionary entries.
    UnitDescriptor MeterPerSecond = *pMeter / *pSecond;

    Qor::Core::BinaryFileStream file("UnitDescriptorSerialization.bin", Qor::Core::BinaryFileStream::READ_WRITE_MODE, Qor::Core::BinaryFileStream::eCREATE_ALWAYS);
    if (!file.IsOpen()) {
        TEST_CHECK(false, "Failed to open binary file for unit descriptor serialization test");
    } else {
        try {
            // The units are read back purely by position, so the order of writing here must match
            // the order of reading below.
            file << *pMeter << *pSecond << MeterPerSecond;

            UnitDescriptor readUnit1;
            UnitDescriptor readUnit2;
            UnitDescriptor readUnit3;
            // The input position is the stream's own and starts at the beginning of the file.
            file >> readUnit1 >> readUnit2 >> readUnit3;

            TEST_CHECK( readUnit1 == *pMeter );
            TEST_CHECK( readUnit2 == *pSecond );
            TEST_CHECK( readUnit3 == MeterPerSecond );
            TEST_CHECK( readUnit1.GetName() == pMeter->GetName() );
            TEST_CHECK( readUnit2.GetName() == pSecond->GetName() );
            TEST_CHECK( readUnit3.GetName() == MeterPerSecond.GetName() );
            TEST_CHECK( readUnit1.GetAbbreviation() == pMeter->GetAbbreviation() );
            TEST_CHECK( readUnit2.GetAbbreviation() == pSecond->GetAbbreviation() );
            TEST_CHECK( readUnit3.GetAbbreviation() == MeterPerSecond.GetAbbreviation() );
        } catch (Qor::Core::IOError& error) {
            // An i/o error becomes a failed check that carries the stream's own message;
            // exceptions of other types leave the method.
            std::ostringstream message;
            message << "UnitDescriptor serialization test caught the following i/o error:\n" << error.GetData(Qor::Core::AlertInfo::sMESSAGE);
            TEST_CHECK(false, message.str());
        }
    }
}
