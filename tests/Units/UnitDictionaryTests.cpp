// Tests of UnitDictionary: the base units, lookups with differentiators, adding, removing, copies.
#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/UnitDictionary.h"
#include "Infrastructure/QorCore/UnitizedValue.h"
#include "TestSupport/ExpectRaised.h"
#include "UnitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using Qor::Core::Dimensions;
using Qor::Core::UnitDescriptor;
using Qor::Core::UnitDictionary;
using namespace UnitTest;

namespace {

typedef UnitDictionary::UnitPtr UnitPtr;

// Built once on first use and then shared. It is const, so tests that add or remove units build
// their own, and comparisons of unit pointers rely on this being one instance.
const UnitDictionary& Default()
{
    static const UnitDictionary dictionary;
    return dictionary;
}

// An empty differentiator makes the lookup raise when several units share the alternate name.
UnitPtr Find(const UnitDictionary& dictionary, const std::string& name, UnitPtr differentiator = UnitPtr())
{
    return dictionary.LookupUnit(name, differentiator);
}

// The placeholder keeps a missing unit apart from the unitless one, whose real name is empty.
std::string NameOf(const UnitPtr& unit)
{
    return unit ? unit->GetName() : "(none)";
}

// Takes the stored factor wanted and passes its reciprocal, because the constructor inverts again:
// Length(0.5) passes 2.0 and stores 0.5.
UnitPtr Length(double factor = 1.0)
{
    return UnitPtr(new UnitDescriptor("", "", 1.0 / factor, Meter()));
}

} // namespace

TEST(UnitDictionary, CountsOfUnits)
{
    EXPECT_EQ(UnitDictionary(false).GetUnitCount(), 13u);
    EXPECT_EQ(Default().GetUnitCount(), 148u);
    UnitDictionary all;
    all.RegisterAllKnownUnits();
    EXPECT_EQ(all.GetUnitCount(), 165u);
    // A second registration must not count any unit twice.
    all.RegisterAllKnownUnits();
    EXPECT_EQ(all.GetUnitCount(), 165u);
    UnitDictionary fromBase(false);
    fromBase.RegisterAllKnownUnits();
    EXPECT_EQ(fromBase.GetUnitCount(), 165u);
    // Removing all units leaves the 13 base units, not an empty dictionary.
    fromBase.RemoveAllUnits();
    EXPECT_EQ(fromBase.GetUnitCount(), 13u);
}

TEST(UnitDictionary, BaseUnitsAloneOrWithTheDefaults)
{
    const UnitDictionary base(false);
    // The escaped name contains a single raw byte and has to match byte for byte. Typed as a
    // character in a UTF-8 source it would be two bytes and not be found.
    for (const char* name : {"", "Unitless", "Arb", "Radian", "Meter", "Meter Approx", "Kilogram", "Second",
                             "Second (2)", "Ampere", "Kelvin", "Mole", "Candela", "sec", "Amps", "rads", "m\xB1"}) {
        EXPECT_TRUE(base.IsUnitDefined(name)) << name;
        EXPECT_TRUE(Default().IsUnitDefined(name)) << name;
    }
    for (const char* name : {"Degree", "Kilometer", "Gram", "Minute", "Liter", "Hertz", "Volt", "\xB0", "mV", "nV"}) {
        EXPECT_FALSE(base.IsUnitDefined(name)) << name;
        EXPECT_TRUE(Default().IsUnitDefined(name)) << name;
    }
    // "Kelvin" and "Second (2)" have no plural forms; "Unitless" no automatic names at all.
    EXPECT_FALSE(base.IsUnitDefined("Kelvins"));
    EXPECT_FALSE(base.IsUnitDefined("unitless"));
    // The empty string is a real name here, that of the unitless unit, and not a failed lookup.
    EXPECT_EQ(NameOf(Find(base, "")), "");
    EXPECT_TRUE(Find(base, "")->IsUnitless());
    EXPECT_FALSE(Find(base, "unitless"));
    EXPECT_EQ(NameOf(Find(base, "Amp")), "Ampere");
}

TEST(UnitDictionary, NamesAreExactAndCaseSensitive)
{
    const UnitPtr meter = Find(Default(), "Meter");
    ASSERT_TRUE(meter);
    for (const char* name : {"meter", "Meters", "meters"}) {
        // Pointers are compared, so the alternate names must lead to the very same object and not
        // to an equal copy.
        EXPECT_EQ(Find(Default(), name), meter) << name;
    }
    // "m" also stands for Minute, so the lookup needs a length to settle on Meter.
    EXPECT_EQ(Find(Default(), "m", Length()), meter);
    EXPECT_FALSE(Find(Default(), "METER"));
    EXPECT_FALSE(Find(Default(), " Meter"));
    // The exact name matched: the alternate names are not searched.
    EXPECT_FALSE(Find(Default(), "Meter", Find(Default(), "Second")));
    for (const char* name : {"ohm", "meter per second squared", "kilogram per cubic meter", "miles per hour"}) {
        EXPECT_TRUE(Find(Default(), name)) << name;
    }
    EXPECT_EQ(NameOf(Find(Default(), "ohm")), "Ohm");
}

TEST(UnitDictionary, SharedAlternateNamesNeedADifferentiator)
{
    struct Case {
        const char* name;
        const char* first;
        const char* firstName;
        const char* second;
        const char* secondName;
    };
    // Each row gives a shared name and two units whose dimensions pick out different owners: "C"
    // with Kelvin is Celsius, with Coulomb it is Coulomb.
    const Case cases[] = {
        {"m", "Meter", "Meter", "Second", "Minute"},          {"C", "Kelvin", "Celsius", "Coulomb", "Coulomb"},
        {"F", "Kelvin", "Fahrenheit", "Farad", "Farad"},      {"oz", "Kilogram", "Ounce", "Liter", "Fluid Ounce"},
        {"oz.", "Kilogram", "Ounce", "Liter", "Fluid Ounce"},
    };
    for (const Case& c : cases) {
        const auto raised =
            TestSupport::ExpectRaised<UnitDictionary::XAlternateNameCollision>([&] { Find(Default(), c.name); });
        if (raised) {
            EXPECT_EQ(raised->GetData(Qor::Core::AlertInfo::sMESSAGE),
                      std::string("Found multiple units with alternate name of \"") + c.name +
                          "\"\nNo UnitDescriptor provided to differentiate them.");
            EXPECT_EQ(raised->GetData(Qor::Core::AlertInfo::sLOG_NAME), "Qor.Core.UnitDictionary");
            // ASSERT ends the test here, because calling front() on an empty stack in the next
            // check would be undefined.
            ASSERT_TRUE(raised->GetUnwindStack() && !raised->GetUnwindStack()->empty());
            EXPECT_EQ(raised->GetUnwindStack()->front().Get(Qor::Core::CodeContext::sFUNCTION),
                      "Qor::Core::UnitDictionary::LookupUnit");
        }
        // Only the dimensions of the differentiator need to fit: Liter is not an ounce, yet it
        // selects Fluid Ounce for "oz".
        EXPECT_EQ(NameOf(Find(Default(), c.name, Find(Default(), c.first))), c.firstName) << c.name;
        EXPECT_EQ(NameOf(Find(Default(), c.name, Find(Default(), c.second))), c.secondName) << c.name;
        // When no candidate has the right dimensions the lookup returns an empty pointer and
        // doesn't raise.
        EXPECT_FALSE(Find(Default(), c.name, Find(Default(), "Candela"))) << c.name;
    }
}

TEST(UnitDictionary, AddRemoveAndAddAgain)
{
    UnitDictionary dictionary;
    const UnitPtr mine(new UnitDescriptor("My Unit", "mu", 2.0, Meter()));
    // Captures by reference, so each call checks the dictionary's current state. The comparisons
    // with the original pointer show that the dictionary hands back the object it was given, also
    // through the lower-case and plural names made for it.
    const auto findsIt = [&] {
        return dictionary.IsUnitDefined("My Unit") && dictionary.IsUnitDefined(*mine) &&
               Find(dictionary, "my unit") == mine && Find(dictionary, "My Units") == mine &&
               Find(dictionary, "my units") == mine && Find(dictionary, "mu") == mine;
    };
    const auto findsNone = [&] {
        return !dictionary.IsUnitDefined("My Unit") && !Find(dictionary, "My Unit") && !Find(dictionary, "my unit") &&
               !Find(dictionary, "My Units") && !Find(dictionary, "mu");
    };
    // An empty pointer is refused by the return value, not by an error.
    EXPECT_FALSE(dictionary.AddUnit(UnitPtr()));
    EXPECT_TRUE(dictionary.AddUnit(mine));
    EXPECT_TRUE(findsIt());
    EXPECT_FALSE(dictionary.AddUnit(mine));
    dictionary.RemoveUnit(*mine);
    EXPECT_TRUE(findsNone());
    // The lookup by factor takes the first one not below the request. My Unit has 1 / 2 = 0.5, and
    // with it gone the next length factor up is the 1.0 of Arb.
    EXPECT_EQ(dictionary.LookupDimensionallyEquivalentUnit(*mine)->GetName(), "Arb");
    EXPECT_TRUE(dictionary.AddUnit(mine));
    EXPECT_EQ(dictionary.LookupDimensionallyEquivalentUnit(*mine)->GetName(), "My Unit");
    // Removal by name has to clean up as fully as removal by descriptor: the names and the entry
    // by factor.
    dictionary.RemoveUnit("My Unit");
    EXPECT_TRUE(findsNone());
    EXPECT_EQ(dictionary.LookupDimensionallyEquivalentUnit(*mine)->GetName(), "Arb");
    EXPECT_TRUE(dictionary.AddUnit(mine));
    dictionary.RemoveAllUnits();
    EXPECT_TRUE(findsNone());
    EXPECT_EQ(dictionary.GetUnitCount(), 13u);
    EXPECT_TRUE(Find(dictionary, "Meter"));
}

TEST(UnitDictionary, ARefusedUnitStillRegistersItsNamesAndFactor)
{
    UnitDictionary dictionary(false);
    const UnitPtr other(new UnitDescriptor("Meter", "mx", 0.5, Meter()));
    // The name Meter is taken, so the unit is refused, but the symbol, the extra name and the
    // factor are still registered. A false result doesn't mean that nothing changed.
    EXPECT_FALSE(dictionary.AddUnit(other, "s", {"half"}));
    // Alternate names lead to a name and not to an object, so those of the refused unit find the
    // Meter already present.
    EXPECT_EQ(Find(dictionary, "half"), Find(dictionary, "Meter"));
    EXPECT_EQ(Find(dictionary, "mx"), Find(dictionary, "Meter"));
    // The factor 1 / 0.5 = 2.0 has its own entry. Without it the base units would offer no length
    // factor above 1.
    EXPECT_EQ(dictionary.LookupDimensionallyEquivalentUnit(*Length(2.0))->GetConversionFactor(), 2.0);
}

TEST(UnitDictionary, RemovingADescriptorRemovesTheRepresentativeOfItsFactor)
{
    UnitDictionary dictionary;
    // Named like no unit, with the dimensions and factor of "Arb".
    dictionary.RemoveUnit(UnitDescriptor("Nothing", "", 1.0, Meter()));
    EXPECT_TRUE(Find(dictionary, "Arb"));
    EXPECT_EQ(dictionary.LookupDimensionallyEquivalentUnit(Meter())->GetName(), "Yard");
    // By name only the named unit's own entry goes: Meter was never the representative.
    UnitDictionary byName;
    byName.RemoveUnit("Meter");
    EXPECT_FALSE(Find(byName, "Meter"));
    EXPECT_FALSE(Find(byName, "meters"));
    // Meter shares the factor 1.0 with Arb, so after its removal that entry no longer answers and
    // Yard follows.
    EXPECT_EQ(byName.LookupDimensionallyEquivalentUnit(Meter())->GetName(), "Yard");
    UnitDictionary unknown;
    // Alternate names may be registered for a name that has no unit. Removing that name drops them
    // and leaves the entries by factor alone.
    unknown.RegisterAlternateNames("Ghost", {"boo"});
    unknown.RemoveUnit("Ghost");
    EXPECT_FALSE(unknown.IsUnitDefined("boo"));
    EXPECT_EQ(unknown.LookupDimensionallyEquivalentUnit(Meter())->GetName(), "Arb");
}

TEST(UnitDictionary, EquivalentUnitsByFactor)
{
    const UnitPtr mph = Find(Default(), "Mile per Hour");
    const UnitPtr equivalent = Default().LookupDimensionallyEquivalentUnit(*mph);
    ASSERT_TRUE(equivalent);
    EXPECT_TRUE(equivalent->IsDimensionallyEquivalent(*mph));
    EXPECT_NE(equivalent, mph);

    const UnitPtr arb = Default().LookupDimensionallyEquivalentUnit(Meter());
    EXPECT_EQ(NameOf(arb), "Arb");
    // The lookup by factor returns a different object than the lookup by name, so compare its
    // results by name or dimensions and not by pointer.
    EXPECT_NE(arb, Find(Default(), "Arb"));
    // No length unit has the factor 0.5, so the next one up, 1.0, answers.
    EXPECT_EQ(NameOf(Default().LookupDimensionallyEquivalentUnit(*Length(0.5))), "Arb");
    // Above every length factor (Femtometer's 1e15): the largest.
    EXPECT_EQ(NameOf(Default().LookupDimensionallyEquivalentUnit(*Length(1e30))), "Femtometer");
    // Below all length factors the smallest answers, here Mile at about 0.0006.
    EXPECT_EQ(NameOf(Default().LookupDimensionallyEquivalentUnit(*Length(1e-30))), "Mile");
    // No unit has length to the fifth power, and the result is empty instead of a near match.
    EXPECT_FALSE(Default().LookupDimensionallyEquivalentUnit(Unit("Odd", "o", Dimensions(5))));
}

// NaN factors take the last place of the order by factor and leave the index sound.
TEST(UnitDictionary, NaNFactorsOrderLast)
{
    UnitDictionary dictionary;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With no NaN registered, the request lies past all numbers and falls back to the largest
    // factor, as 1e30 does.
    EXPECT_EQ(NameOf(dictionary.LookupDimensionallyEquivalentUnit(*Length(nan))), "Femtometer");
    // Comparisons with NaN are false both ways, which would break a sorted index unless NaN gets a
    // fixed place.
    EXPECT_TRUE(dictionary.AddUnit(UnitPtr(new UnitDescriptor("Broken", "brk", nan, Meter()))));
    EXPECT_EQ(NameOf(dictionary.LookupDimensionallyEquivalentUnit(*Length(nan))), "Broken");
    EXPECT_EQ(NameOf(dictionary.LookupDimensionallyEquivalentUnit(Meter())), "Arb");
    // Units added after it still find their places.
    EXPECT_TRUE(dictionary.AddUnit(UnitPtr(new UnitDescriptor("Quarter", "qm", 0.25, Meter()))));
    EXPECT_TRUE(dictionary.AddUnit(UnitPtr(new UnitDescriptor("Huge", "hm", 1e20, Meter()))));
    EXPECT_EQ(NameOf(dictionary.LookupDimensionallyEquivalentUnit(*Length(4.0))), "Quarter");
    EXPECT_EQ(NameOf(dictionary.LookupDimensionallyEquivalentUnit(*Length(1e-20))), "Huge");
    EXPECT_FALSE(dictionary.AddUnit(UnitPtr(new UnitDescriptor("Broken", "b2", nan, Meter()))));
    dictionary.RemoveUnit("Broken");
    // The refused second unit also had a NaN factor. All NaNs must count as one factor, or its
    // entry could outlive this removal and still answer.
    EXPECT_EQ(NameOf(dictionary.LookupDimensionallyEquivalentUnit(*Length(nan))), "Femtometer");
    EXPECT_EQ(NameOf(dictionary.LookupDimensionallyEquivalentUnit(*Length(4.0))), "Quarter");
}

TEST(UnitDictionary, CopiesShareUnitsAndChangeApart)
{
    UnitDictionary original;
    UnitDictionary copy(original);
    // The copy holds the same unit objects, but its own tables, so the removal below doesn't reach
    // the original.
    EXPECT_EQ(Find(copy, "Mile"), Find(original, "Mile"));
    copy.RemoveUnit("Mile");
    EXPECT_FALSE(Find(copy, "Mile"));
    EXPECT_TRUE(Find(original, "Mile"));
    UnitDictionary assigned(false);
    assigned = original;
    EXPECT_EQ(Find(assigned, "Mile"), Find(original, "Mile"));
    EXPECT_EQ(assigned.GetUnitCount(), 148u);
    // Self-assignment must not empty the tables before copying from them.
    assigned = assigned;
    EXPECT_EQ(assigned.GetUnitCount(), 148u);
}

TEST(UnitDictionary, StandardUnitsAreOneDictionaryForEveryThread)
{
    const UnitDictionary* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen) {
        // The capture refers to the array element, not to the loop variable, so it stays valid
        // after the iteration. Each thread writes its own slot and needs no lock.
        threads.emplace_back([&slot] { slot = &UnitDictionary::StandardUnits(); });
    }
    for (auto& thread : threads) {
        // Joining makes the writes visible before the slots are read below.
        thread.join();
    }
    for (const UnitDictionary* dictionary : seen) {
        EXPECT_EQ(dictionary, &UnitDictionary::StandardUnits());
    }
    const UnitDictionary& standard = UnitDictionary::StandardUnits();
    EXPECT_NE(&standard, Qor::Core::UnitizedValueBase::GetGlobalDictionary().get());
    EXPECT_EQ(standard.GetUnitCount(), 148u);
    // Holds only while nothing else in the same process has added units to the global dictionary
    // or removed any.
    EXPECT_EQ(Qor::Core::UnitizedValueBase::GetGlobalDictionary()->GetUnitCount(), 148u);
    for (const char* further : {"Yottameter", "Rankine", "Lumen", "Becquerel", "Sievert"}) {
        EXPECT_FALSE(standard.IsUnitDefined(further)) << further;
        EXPECT_FALSE(Qor::Core::UnitizedValueBase::GetGlobalDictionary()->IsUnitDefined(further)) << further;
    }
}
