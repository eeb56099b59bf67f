// UnitTables.cpp - the built-in tables of angles, lengths, masses, times, temperatures and amounts.
#include "Infrastructure/QorCore/UnitDescriptor_Temperature.h"
#include "Infrastructure/QorCore/UnitDictionary.h"
#include "Units/UnitTableRows.h"

namespace Qor {
namespace Core {

using UnitTables::AlternateNames;
using UnitTables::Basis;
using UnitTables::Row;

// Fills the dictionary with units that are a plain multiple of one other unit, plus the
// temperatures. Each table method lists its rows, makes a Basis over this dictionary and lets
// UnitTables::Register add them in order. The bases named here are base units, so these tables
// need registerBaseUnits to have run but do not need one another. Alternate names are registered
// after the last row. The flag matters only to tables with further rows or units.
void UnitDictionary::registerAngularUnits(bool all)
{
    // Factors are in radians: the arcminute is the degree's 0.017453292521666667 divided by 60,
    // and the arcsecond is that divided by 60 again.
    const std::vector<Row> rows = {
        {"Degree", "deg", 0.017453292521666667, "Radian", nullptr, "s", {"\xB0"}},
        {"Steradian", "sr", 1.0, "Radian", nullptr, "s", {}},
        {"Arcminute", "arcmin", 0.0002908882086944444, "Radian", nullptr, "s", {}},
        {"Arcsecond", "arcsec", 4.848136811574074e-6, "Radian", nullptr, "s", {}},
    };
    Basis basis(*this);
    UnitTables::Register(*this, basis, rows, all, AlternateNames::AfterLastRow);
}

// The further rows are the decimal multiples and fractions of the metre.
void UnitDictionary::registerLengthUnits(bool all)
{
    // Factors are in metres, and the inch-based ones follow from 0.0254: a thousandth is 2.54e-5,
    // a millionth 2.54e-8. The Foot has an empty suffix because its plural is irregular, so "Feet"
    // and "feet" are listed by hand, while "es" gives "inches". A closing true marks a further
    // row. The Approx rows build on "Meter Approx", with the same factors as their plain
    // counterparts.
    const std::vector<Row> rows = {
        {"Kilometer", "km", 1000.0, "Meter", nullptr, "s", {}},
        {"Centimeter", "cm", 0.01, "Meter", nullptr, "s", {}},
        {"Millimeter", "mm", 0.001, "Meter", nullptr, "s", {}},
        {"Micrometer", "\xB5m", 1e-6, "Meter", nullptr, "s", {"Micron", "micron", "Microns", "microns", "um"}},
        {"Nanometer", "nm", 1e-9, "Meter", nullptr, "s", {}},
        {"Kilometer Approx", "km\xB1", 1000.0, "Meter Approx", nullptr, "s", {}},
        {"Centimeter Approx", "cm\xB1", 0.01, "Meter Approx", nullptr, "s", {}},
        {"Millimeter Approx", "mm\xB1", 0.001, "Meter Approx", nullptr, "s", {}},
        {"Micrometer Approx", "\xB5m\xB1", 1e-6, "Meter Approx", nullptr, "s", {}},
        {"Nanometer Approx", "nm\xB1", 1e-9, "Meter Approx", nullptr, "s", {}},
        {"Angstrom", "Ang", 1e-10, "Meter", nullptr, "s", {}},
        {"Picometer", "pm", 1e-12, "Meter", nullptr, "s", {}},
        {"Femtometer", "fm", 1e-15, "Meter", nullptr, "s", {}},
        {"Mile", "mi.", 1609.344, "Meter", nullptr, "s", {"mi"}},
        {"Yard", "yd.", 0.9144, "Meter", nullptr, "s", {"yd"}},
        {"Foot", "ft.", 0.3048, "Meter", nullptr, "", {"ft", "Feet", "feet"}},
        {"Inch", "in.", 0.0254, "Meter", nullptr, "es", {"in"}},
        {"Milliinch", "mil.", 2.54e-5, "Meter", nullptr, "es", {"mil", "mils"}},
        {"Microinch", "uin.", 2.54e-8, "Meter", nullptr, "es", {}},
        {"Yottameter", "Ym", 1e24, "Meter", nullptr, "s", {}, true},
        {"Zetameter", "Zm", 1e21, "Meter", nullptr, "s", {}, true},
        {"Exameter", "Em", 1e18, "Meter", nullptr, "s", {}, true},
        {"Petameter", "Pm", 1000000000000000.0, "Meter", nullptr, "s", {}, true},
        {"Terameter", "Tm", 1000000000000.0, "Meter", nullptr, "s", {}, true},
        {"Gigameter", "Gm", 1000000000.0, "Meter", nullptr, "s", {}, true},
        {"Megameter", "Mm", 1000000.0, "Meter", nullptr, "s", {}, true},
        {"Hectometer", "hm", 100.0, "Meter", nullptr, "s", {}, true},
        {"Decameter", "dam", 10.0, "Meter", nullptr, "s", {}, true},
        {"Decimeter", "dm", 0.1, "Meter", nullptr, "s", {}, true},
        {"Attometer", "am", 1e-18, "Meter", nullptr, "s", {}, true},
        {"Zeptometer", "zm", 1e-21, "Meter", nullptr, "s", {}, true},
        {"Yoctoometer", "ym", 1e-24, "Meter", nullptr, "s", {}, true},
    };
    Basis basis(*this);
    UnitTables::Register(*this, basis, rows, all, AlternateNames::AfterLastRow);
}

void UnitDictionary::registerMassUnits(bool all)
{
    // Factors are in kilograms. "oz." and "oz" are also names of the Fluid Ounce in the volume
    // table; once both are registered, looking them up takes a differentiator of mass or volume.
    const std::vector<Row> rows = {
        {"Gram", "g", 0.001, "Kilogram", nullptr, "s", {}},
        {"Milligram", "mg", 1e-6, "Kilogram", nullptr, "s", {}},
        {"Pound", "lb.", 0.4535924, "Kilogram", nullptr, "s", {"lb", "lbs", "lbs."}},
        {"Ounce", "oz.", 0.02834952, "Kilogram", nullptr, "s", {"oz"}},
    };
    Basis basis(*this);
    UnitTables::Register(*this, basis, rows, all, AlternateNames::AfterLastRow);
}

void UnitDictionary::registerTimeUnits(bool all)
{
    // Factors are in seconds, the week being 7 * 86400 = 604800. The rows marked (2) give the same
    // length of time a second symbol under a name of its own. Week and Day have no suffix because
    // "weeks" and "days" are the symbols of those second rows: a generated plural would make both
    // names collide. Lookup is case-sensitive, so spellings such as "MilliSecond" are listed as
    // well.
    const std::vector<Row> rows = {
        {"Week", "w", 604800.0, "Second", nullptr, "", {"wk", "wks", "Weeks"}},
        {"Week (2)", "weeks", 604800.0, "Second", nullptr, "", {}},
        {"Day", "d", 86400.0, "Second", nullptr, "", {"Days", "d."}},
        {"Day (2)", "days", 86400.0, "Second", nullptr, "", {}},
        {"Hour", "h", 3600.0, "Second", nullptr, "s", {"hr", "hrs"}},
        {"Hour (2)", "hr.", 3600.0, "Second", nullptr, "", {}},
        {"Minute", "m", 60.0, "Second", nullptr, "s", {"min"}},
        {"Minute (2)", "min.", 60.0, "Second", nullptr, "", {}},
        {"Millisecond", "msec", 0.001, "Second", nullptr, "s", {"ms", "MilliSecond", "MilliSeconds"}},
        {"Microsecond", "\xB5sec", 1e-6, "Second", nullptr, "s",
         {"us", "\xB5s", "usec", "MicroSecond", "MicroSeconds"}},
        {"Nanosecond", "nsec", 1e-9, "Second", nullptr, "s", {"ns", "NanoSecond", "NanoSeconds"}},
    };
    Basis basis(*this);
    UnitTables::Register(*this, basis, rows, all, AlternateNames::AfterLastRow);
}

// Rankine is a further unit.
void UnitDictionary::registerTemperatureUnits(bool all)
{
    // A table row can hold only a factor, but these scales also have a shifted zero (0 degrees
    // Celsius is 273.15 kelvin), so each comes from its own descriptor class.
    AddUnit(UnitPtr(new UnitDescriptor_Celsius()), "");
    AddUnit(UnitPtr(new UnitDescriptor_Fahrenheit()), "");
    if (all) {
        AddUnit(UnitPtr(new UnitDescriptor_Rankine()), "");
    }
}

// A dozen as given here is 5.018451658333334e22 mole (the reciprocal of the true amount).
void UnitDictionary::registerAmountUnits(bool all)
{
    // With an empty suffix no plural is made; the names are the symbol, "dozen" and "doz".
    const std::vector<Row> rows = {
        {"Dozen", "doz.", 5.018451658333334e22, "Mole", nullptr, "", {"doz"}},
    };
    Basis basis(*this);
    UnitTables::Register(*this, basis, rows, all, AlternateNames::AfterLastRow);
}

} // namespace Core
} // namespace Qor
