// TEST_UnitDictionary.cpp - the unit-dictionary self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_UnitDictionary.h"

#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Infrastructure/QorCore/UnitDescriptor.h"
#include "Infrastructure/QorCore/UnitDictionary.h"

#include <string>

using Qor::Core::UnitDescriptor;
using Qor::Core::UnitDictionary;

namespace {

// The units of a dictionary built without its default units.
const char* const sBaseUnitNames[] = {
    "", "Unitless", "Radian", "Meter", "Kilogram", "Second", "Second (2)", "Ampere", "Kelvin", "Mole", "Candela",
};

// Default units, none of them a base unit; "\xB0" is the degree sign in Latin-1.
const char* const sNotBaseUnitNames[] = {
    "Degree", "Kilometer", "Gram", "Minute", "Liter", "Hertz", "Volt", "\xB0", "mV", "nV",
};

// The units of a dictionary built with its default units.
const char* const sDefaultUnitNames[] = {
    "", "Unitless", "Radian", "Meter", "Kilogram", "Second", "Second (2)", "Ampere", "Kelvin", "Mole", "Candela",
    "Degree", "Kilometer", "Gram", "Minute", "Liter", "Hertz", "Volt", "mV", "\xB0",
};

// The text of the check that the dictionary named `dictionary` defines `name`: the call written out.
std::string IsDefinedText(const std::string& dictionary, const std::string& name)
{
    return dictionary + ".IsUnitDefined(\"" + name + "\")";
}

// The three checks that neither the descriptor, its name nor a lookup finds the unit "My Unit".
void CheckMyUnitAbsent(const UnitDictionary& dict, const UnitDescriptor& ud)
{
    TEST_CHECK( !dict.IsUnitDefined(ud) );
    TEST_CHECK( !dict.IsUnitDefined("My Unit") );
    TEST_CHECK( !(dict.LookupUnit("My Unit")) );
}

} // namespace

TEST_UnitDictionary::TEST_UnitDictionary() : TestSuite("UnitDictionary Tests")
{
    typedef Qor::Core::TestMethod<TEST_UnitDictionary> Method;
    const boost::shared_ptr<TEST_UnitDictionary> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("Test construction/destruction", &TEST_UnitDictionary::TestConstruction, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test storage and retrieval methods", &TEST_UnitDictionary::TestStorage, self)));
}

TEST_UnitDictionary::~TEST_UnitDictionary() = default;

void TEST_UnitDictionary::TestConstruction()
{
    UnitDictionary basic(false);
    for (const char* name : sBaseUnitNames) {
        TEST_CHECK(basic.IsUnitDefined(name), IsDefinedText("basic", name));
    }
    for (const char* name : sNotBaseUnitNames) {
        TEST_CHECK(!basic.IsUnitDefined(name), "!" + IsDefinedText("basic", name));
    }

    UnitDictionary def(true);
    for (const char* name : sDefaultUnitNames) {
        TEST_CHECK(def.IsUnitDefined(name), IsDefinedText("def", name));
    }
}

void TEST_UnitDictionary::TestStorage()
{
    UnitDictionary dict(true);
    UnitDescriptor ud("My Unit", "mu");

    TEST_CHECK( dict.AddUnit(boost::shared_ptr<UnitDescriptor>(&ud, Qor::Core::NoDelete())) );
    TEST_CHECK( dict.IsUnitDefined(ud) );
    TEST_CHECK( dict.IsUnitDefined("My Unit") );

    boost::shared_ptr<UnitDescriptor> ud2 = dict.LookupUnit("My Unit", boost::shared_ptr<UnitDescriptor>());
    TEST_CHECK( ud2 );
    TEST_CHECK( *ud2 == ud );

    dict.RemoveUnit(ud);
    CheckMyUnitAbsent(dict, ud);

    TEST_CHECK( dict.AddUnit(boost::shared_ptr<UnitDescriptor>(&ud, Qor::Core::NoDelete())) );
    TEST_CHECK( !dict.AddUnit(boost::shared_ptr<UnitDescriptor>(&ud, Qor::Core::NoDelete())) );

    dict.RemoveUnit("My Unit");
    CheckMyUnitAbsent(dict, ud);

    boost::shared_ptr<UnitDescriptor> mph = dict.LookupUnit("Mile per Hour", boost::shared_ptr<UnitDescriptor>());
    TEST_CHECK( mph );
    ud2 = dict.LookupDimensionallyEquivalentUnit(*mph);
    TEST_CHECK( ud2 );
    TEST_CHECK( mph->IsDimensionallyEquivalent(*ud2) );

    TEST_CHECK( dict.AddUnit(boost::shared_ptr<UnitDescriptor>(&ud, Qor::Core::NoDelete())) );
    TEST_CHECK( !dict.AddUnit(boost::shared_ptr<UnitDescriptor>(&ud, Qor::Core::NoDelete())) );

    dict.RemoveAllUnits();
    CheckMyUnitAbsent(dict, ud);
}
