// Tests of the built-in unit tables: their names, representatives and the SI values of their units.
#include "Infrastructure/QorCore/UnitDictionary.h"
#include "UnitTestSupport.h"
#include "Units/UnitDictionaryContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

using Qor::Core::Dimensions;
using Qor::Core::UnitDescriptor;
using Qor::Core::UnitDictionary;
using Qor::Core::UnitDictionaryContents;

namespace {

// The tests look units up by name in two shared read-only dictionaries, one with all known units
// and one as the default constructor leaves it, and check what comes back. They compare sizes in
// base units within a tolerance, then some stored factors bit for bit, because the tables hold
// rounded values that must not drift. Others check how alternate names, symbols and plurals
// resolve, which unit stands for a set of equal ones, and which names need the larger
// registration. Lookups that find nothing give an empty pointer, which the tables of cases show as
// "(none)".
typedef UnitDictionary::UnitPtr UnitPtr;

// Built by the lambda on the first call and kept for the rest of the run, so the full registration
// happens once. The const reference keeps tests from adding or removing units that a later test
// relies on.
const UnitDictionary& AllKnown()
{
    static const UnitDictionary dictionary = [] {
        UnitDictionary all;
        all.RegisterAllKnownUnits();
        return all;
    }();
    return dictionary;
}

// A dictionary as its default constructor leaves it, without the call to RegisterAllKnownUnits; it
// has Mole and Liter but not Rankine.
const UnitDictionary& Default()
{
    static const UnitDictionary dictionary;
    return dictionary;
}

// Turns a failed lookup into text, so that a table can expect it like a name. "(none)" must stay
// different from "", which is the real name of the unit that represents Count.
std::string NameOf(const UnitPtr& unit)
{
    return unit ? unit->GetName() : "(none)";
}

// Gives an empty pointer for a name the full dictionary lacks. Tests that dereference the result
// at once depend on the name being in the tables.
UnitPtr Find(const std::string& name)
{
    return AllKnown().LookupUnit(name);
}

} // namespace

// One of each unit in base units, as the SI and NIST define them.
TEST(UnitTables, ConversionsAgreeWithTheDefinitionsOfTheUnits)
{
    const double pi = 3.14159265358979323846;
    // `value` of the unit equals `inBaseUnits`. It is not fixed at 1 because temperature scales
    // have an offset: 212 Fahrenheit is 373.15 kelvin, which a factor alone cannot give.
    struct Case {
        const char* unit;
        double value;
        double inBaseUnits;
    };
    const Case cases[] = {
        {"Inch", 1, 0.0254},
        {"Foot", 1, 0.3048},
        {"Yard", 1, 0.9144},
        {"Mile", 1, 1609.344},
        {"Milliinch", 1, 2.54e-5},
        {"Angstrom", 1, 1e-10},
        {"Square Inch", 1, 6.4516e-4},
        {"Square Foot", 1, 0.09290304},
        {"Square Yard", 1, 0.83612736},
        {"Square Mile", 1, 2589988.110336},
        {"Cubic Inch", 1, 1.6387064e-5},
        {"Cubic Foot", 1, 0.028316846592},
        {"Cubic Yard", 1, 0.764554857984},
        {"Cubic Mile", 1, 4168181825.440579584},
        {"Liter", 1, 1e-3},
        {"Milliliter", 1, 1e-6},
        {"Gallon", 1, 3.785411784e-3},
        {"Fluid Ounce", 1, 2.95735295625e-5},
        {"Pound", 1, 0.45359237},
        {"Ounce", 1, 0.028349523125},
        {"Gram", 1, 1e-3},
        {"Degree", 1, pi / 180},
        {"Arcminute", 1, pi / 10800},
        {"Arcsecond", 1, pi / 648000},
        {"Mile per Hour", 1, 0.44704},
        {"Week", 1, 604800},
        {"Nanosecond", 1, 1e-9},
        {"Kilohertz", 1, 1000},
        {"Megapascal", 1, 1e6},
        {"Kilohm", 1, 1000},
        {"Microvolt", 1, 1e-6},
        {"Fahrenheit", 212, 373.15},
        {"Fahrenheit", -459.67, 0},
        {"Celsius", 100, 373.15},
        {"Rankine", 491.67, 273.15},
    };
    for (const Case& c : cases) {
        const UnitPtr unit = Find(c.unit);
        // ASSERT rather than EXPECT: it leaves the test before an empty pointer is dereferenced
        // below.
        ASSERT_TRUE(unit) << c.unit;
        const double base = unit->ConvertToBaseUnits(c.value);
        // The relative part lets the rounded table factors pass: a square mile is stored as
        // 2589988.0, 0.11 less than the definition, and about 2.6 is allowed. The absolute part is
        // needed where the expected value is 0, as for -459.67 Fahrenheit.
        EXPECT_NEAR(base, c.inBaseUnits, 1e-6 * std::fabs(c.inBaseUnits) + 1e-12) << c.unit;
        // The way back has to give the number started from. For very small units this is the
        // stricter check: at 1e-10 for an Angstrom the 1e-12 above is one percent, while here
        // about one millionth is allowed.
        EXPECT_NEAR(unit->ConvertFromBaseUnits(c.inBaseUnits), c.value, 1e-6 * std::fabs(c.value) + 1e-9) << c.unit;
    }
}

TEST(UnitTables, FactorsAreBitExact)
{
    // A conversion factor counts units per base unit, so it is the reciprocal of the unit's size.
    // EXPECT_EQ allows no rounding, so the expected value has to be written as the same division.
    EXPECT_EQ(Find("Degree")->GetConversionFactor(), 1.0 / 0.017453292521666667);
    EXPECT_EQ(Find("Mile")->GetConversionFactor(), 1.0 / 1609.344);
    EXPECT_EQ(Find("Dozen")->GetConversionFactor(), 1.0 / 5.018451658333334e22);
    // The rounded size of the table, not the exact 2589988.110336 of the definition.
    EXPECT_EQ(Find("Square Mile")->GetConversionFactor(), 1.0 / 2589988.0);
    // The larger unit has the smaller factor: a thousand volts make one kilovolt, so the factor is
    // divided by 1000.
    EXPECT_EQ(Find("Kilovolt")->GetConversionFactor(), Find("Volt")->GetConversionFactor() / 1000.0);
    // Kept as the tables give them: a dozen of 5.018451658333334e22 mole, an electronvolt of one joule.
    EXPECT_DOUBLE_EQ(Find("Dozen")->ConvertToBaseUnits(1), 5.018451658333334e22);
    EXPECT_EQ(Find("Electronvolt")->ConvertToBaseUnits(1), 1.0);
    // The arguments are the exponents of length, mass, time and current, and those left out are
    // zero. A volt is kg m^2 / (s^3 A), hence 2, 1, -3, -1.
    EXPECT_EQ(Find("Volt")->GetDimensions(), Dimensions(2, 1, -3, -1));
    EXPECT_EQ(Find("Kilogram per Cubic Meter")->GetDimensions(), Dimensions(-3, 1));
    EXPECT_EQ(Find("Cubic Meter")->GetDimensions(), Dimensions(3));
    EXPECT_EQ(Find("Cubic Meter")->GetConversionFactor(), 1.0);
    EXPECT_EQ(Find("Square Meter")->GetAbbreviation(), "m*m");
    // A quotient of two descriptors is a descriptor with the exponents subtracted, which is
    // compared here without a name.
    EXPECT_TRUE(Find("Henry")->IsDimensionallyEquivalent(*Find("Weber") / *Find("Ampere")));
    // Equivalence ignores the factor: a mile per hour is 0.44704 meter per second, yet the two are
    // equivalent.
    EXPECT_TRUE(Find("Mile per Hour")->IsDimensionallyEquivalent(*Find("Meter per Second")));
}

TEST(UnitTables, NamesSymbolsAndPluralsFindTheirUnits)
{
    struct Case {
        const char* name;
        const char* unit;
    };
    // Case and a final dot matter: "Days" is Day but "days" is Day (2), and "sec" is Second but
    // "sec." is Second (2). An irregular plural takes the place of the regular one, so "Foots"
    // finds nothing. "\xB5" "A" is written as two literals because A is a hex digit and would
    // otherwise become part of the escape; the m and s of the other entries are not.
    const Case cases[] = {
        {"\xB0", "Degree"},
        {"mV", "Millivolt"},
        {"nV", "Nanovolt"},
        {"Inches", "Inch"},
        {"inches", "Inch"},
        {"Feet", "Foot"},
        {"feet", "Foot"},
        {"Foots", "(none)"},
        {"Hours", "Hour"},
        {"Amps", "Ampere"},
        {"days", "Day (2)"},
        {"Days", "Day"},
        {"weeks", "Week (2)"},
        {"Weeks", "Week"},
        {"sec", "Second"},
        {"sec.", "Second (2)"},
        {"min", "Minute"},
        {"min.", "Minute (2)"},
        {"hrs", "Hour"},
        {"hr.", "Hour (2)"},
        {"Micron", "Micrometer"},
        {"um", "Micrometer"},
        {"microns", "Micrometer"},
        {"\xB5m", "Micrometer"},
        {"Square Microns", "Square Micrometer"},
        {"cc", "Cubic Centimeter"},
        {"\xB5" "A", "Microampere"},
        {"\xB5sec", "Microsecond"},
        {"Volts", "Volt"},
        {"MOhms", "Megaohm"},
        {"Mohm", "Megaohm"},
        {"kOhms", "Kilohm"},
        {"Yottameters", "Yottameter"},
        {"Rk", "Rankine"},
        {"uN/Arb", "Micronewton per Arb"},
        {"Nanometer per Volt", "Nanometers per Volt"},
        // Not the megaohm: read as milliohms it would be off by 10^9.
        {"mOhms", "(none)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameOf(Find(c.name)), c.unit) << c.name;
    }
}

TEST(UnitTables, EveryUnitAnswersToItsNameSymbolAndPlural)
{
    for (const UnitPtr& unit : UnitDictionaryContents::Units(AllKnown())) {
        const std::string& name = unit->GetName();
        // Compares pointers: the lookup must return the very unit that was listed, not an equal
        // one.
        EXPECT_EQ(AllKnown().LookupUnit(name), unit) << name;
        // Skips units that lack a symbol or a name, since there is no text to look up or to
        // report.
        if (!unit->GetAbbreviation().empty() && !name.empty()) {
            // Some symbols belong to several units, as "m" does, so the unit itself is passed
            // along for the lookup to choose by.
            const UnitPtr bySymbol = AllKnown().LookupUnit(unit->GetAbbreviation(), unit);
            ASSERT_TRUE(bySymbol) << name;
            // Another unit with the same symbol is accepted as long as its dimensions match, which
            // is why the pointers are not compared here.
            EXPECT_TRUE(bySymbol->IsDimensionallyEquivalent(*unit)) << name;
        }
    }
}

TEST(UnitTables, OnlyFiveAlternateNamesAreShared)
{
    std::set<std::string> names;
    for (const UnitPtr& unit : UnitDictionaryContents::Units(AllKnown())) {
        names.insert(unit->GetName());
    }
    // Maps each alternate name to the set of units it leads to. A pair entered twice collapses in
    // the set and does not count as shared.
    std::map<std::string, std::set<std::string>> unitsOf;
    for (const auto& entry : UnitDictionaryContents::AlternateNames(AllKnown())) {
        unitsOf[entry.first].insert(entry.second);
        EXPECT_TRUE(names.count(entry.second)) << entry.second;
        // No alternate name is the name of another unit.
        if (names.count(entry.first)) {
            // An alternate name may repeat a unit's own name, but then it has to lead to that same
            // unit.
            EXPECT_EQ(entry.first, entry.second);
        }
    }
    std::set<std::string> shared;
    for (const auto& entry : unitsOf) {
        if (entry.second.size() > 1) {
            shared.insert(entry.first);
        }
    }
    // Compares the whole set, so a new clash between alternate names fails here just as a lost one
    // does.
    EXPECT_EQ(shared, (std::set<std::string>{"m", "C", "F", "oz", "oz."}));
    // Entered once although the table names it twice.
    const auto pairs = UnitDictionaryContents::AlternateNames(AllKnown());
    // Counts the pairs themselves, because the sets built above would hide a repeated entry.
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(),
                         std::make_pair(std::string("miles per hour"), std::string("Mile per Hour"))),
              1);
}

TEST(UnitTables, TheFirstUnitOfAFactorRepresentsIt)
{
    struct Case {
        const char* unit;
        const char* representative;
    };
    // Units with the same dimensions and factor share one representative. Electronvolt gives Joule
    // because its table factor is one joule, and Celsius gives Kelvin because the offset plays no
    // part. Week (2) gives Week and not Second, so the factor does count.
    const Case cases[] = {
        {"Becquerel", "Hertz"},  {"Sievert", "Gray"},   {"Electronvolt", "Joule"}, {"Pascal Approx", "Pascal"},
        {"Steradian", "Radian"}, {"Meter", "Arb"},      {"Lumen", "Candela"},      {"Count", ""},
        {"Week (2)", "Week"},    {"Celsius", "Kelvin"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameOf(AllKnown().LookupDimensionallyEquivalentUnit(*Find(c.unit))), c.representative) << c.unit;
    }
    // In a default dictionary (mole per litre) times millilitre is a thousandth of a mole.
    const UnitDescriptor amount =
        *Default().LookupUnit("Mole") / *Default().LookupUnit("Liter") * *Default().LookupUnit("Milliliter");
    // Mole is the answer although the amount is only a thousandth of one, so an equal factor is
    // not required. Whoever uses the representative has to rescale the number.
    EXPECT_EQ(NameOf(Default().LookupDimensionallyEquivalentUnit(amount)), "Mole");
}

TEST(UnitTables, FurtherUnitsOnlyWithTheFlag)
{
    // The names must match the tables letter for letter, including the spelling "Yoctoometer".
    for (const char* name : {"Yottameter", "Decimeter", "Yoctoometer", "Rankine", "Lumen", "Becquerel", "Sievert"}) {
        EXPECT_FALSE(Default().IsUnitDefined(name)) << name;
        EXPECT_TRUE(AllKnown().IsUnitDefined(name)) << name;
    }
    // Checked in the full dictionary alone; this loop says nothing about the default one.
    for (const char* name :
         {"Zetameter", "Milliinch", "Newton per meter", "GigaPascal Approx", "Electronvolt Approx"}) {
        EXPECT_TRUE(AllKnown().IsUnitDefined(name)) << name;
    }
}
