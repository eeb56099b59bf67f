// UnitTablesDerived.cpp - the built-in tables of areas, volumes, electromagnetic and derived units.
#include "Infrastructure/QorCore/UnitDictionary.h"
#include "Units/UnitTableRows.h"

namespace Qor {
namespace Core {

using UnitTables::AlternateNames;
using UnitTables::Basis;
using UnitTables::Row;

namespace {

// Coulomb.
UnitDescriptor Charge(Basis& u)
{
    // One ampere flowing for one second: time 1, current 1.
    return u("Second") * u("Ampere");
}

// Volt.
UnitDescriptor Voltage(Basis& u)
{
    // A watt per ampere. Each repeated factor moves an exponent by one, giving length 2, mass 1,
    // time -3, current -1.
    return u("Meter") * u("Meter") * u("Kilogram") / (u("Second") * u("Second") * u("Second") * u("Ampere"));
}

// Farad.
UnitDescriptor Capacitance(Basis& u)
{
    // A coulomb per volt: dividing by the volt turns its time -3 into +3, so time ends at 4 and
    // current at 2.
    return u("Second") * u("Second") * u("Second") * u("Second") * u("Ampere") * u("Ampere") /
           (u("Meter") * u("Meter") * u("Kilogram"));
}

// Siemens.
UnitDescriptor Conductance(Basis& u)
{
    // The reciprocal of Resistance, with each exponent's sign turned; a change to one must be
    // matched in the other.
    return u("Second") * u("Second") * u("Second") * u("Ampere") * u("Ampere") /
           (u("Meter") * u("Meter") * u("Kilogram"));
}

// Weber.
UnitDescriptor MagneticFlux(Basis& u)
{
    // A volt times a second, which brings the volt's time exponent from -3 to -2.
    return u("Meter") * u("Meter") * u("Kilogram") / (u("Second") * u("Second") * u("Ampere"));
}

// Tesla.
UnitDescriptor FluxDensity(Basis& u)
{
    // A weber per square metre: the two lengths cancel, leaving mass 1, time -2, current -1.
    return u("Kilogram") / (u("Second") * u("Second") * u("Ampere"));
}

// Henry.
UnitDescriptor Inductance(Basis& u)
{
    // A weber per ampere, so current goes from -1 to -2.
    return u("Meter") * u("Meter") * u("Kilogram") / (u("Second") * u("Second") * u("Ampere") * u("Ampere"));
}

// Watt.
UnitDescriptor Power(Basis& u)
{
    // A joule per second. Dividing three times in a row gives the same exponents as dividing by a
    // bracketed product: time -3.
    return u("Meter") * u("Meter") * u("Kilogram") / u("Second") / u("Second") / u("Second");
}

// Ohm, kilohm and megaohm.
UnitDescriptor Resistance(Basis& u)
{
    // A volt per ampere: length 2, mass 1, time -3, current -2. The rows scale it by 1, 1000 and
    // 1000000.
    return u("Meter") * u("Meter") * u("Kilogram") /
           (u("Second") * u("Second") * u("Second") * u("Ampere") * u("Ampere"));
}

// Newton and its fractions.
UnitDescriptor Force(Basis& u)
{
    // Mass times acceleration: mass 1, length 1, time -2.
    return u("Kilogram") * u("Meter") / u("Second") / u("Second");
}

// Pascal and its multiples.
UnitDescriptor Pressure(Basis& u)
{
    // A newton per square metre: length 1 less 2 leaves -1.
    return u("Kilogram") / u("Meter") / u("Second") / u("Second");
}

// Joule and electronvolt.
UnitDescriptor Energy(Basis& u)
{
    // A newton times a metre, which raises length to 2.
    return u("Meter") * u("Meter") * u("Kilogram") / u("Second") / u("Second");
}

// Hertz, kilohertz and becquerel.
UnitDescriptor Frequency(Basis& u)
{
    // "Unitless" has no dimensions, so dividing it by the second leaves time -1 alone.
    return u("Unitless") / u("Second");
}

// Gray and sievert.
UnitDescriptor Dose(Basis& u)
{
    // A joule per kilogram: the mass cancels, leaving length 2 and time -2.
    return u("Meter") * u("Meter") / u("Second") / u("Second");
}

} // namespace

// Square Meter is Meter * Meter under its own name and symbol (the first row, one time that
// product); the other rows are defined on that descriptor.
void UnitDictionary::registerAreaUnits(bool all)
{
    // Each factor is the square of the matching length factor, in places rounded: 0.3048 * 0.3048
    // = 0.09290304 for the foot, 0.0254 * 0.0254 = 0.00064516 for the inch. A length added to the
    // length table does not bring its square along; that needs a row here. As with Foot, the
    // irregular plural "Square Feet" is listed by hand.
    const std::vector<Row> rows = {
        {"Square Meter", "m*m", 1.0, "Square Meter", nullptr, "s", {"sq m", "m^2", "m^"}},
        {"Square Kilometer", "km*km", 1000000.0, "Square Meter", nullptr, "s", {"sq km", "km^2", "km^"}},
        {"Square Centimeter", "cm*cm", 0.0001, "Square Meter", nullptr, "s", {"sq cm", "cm^2", "cm^"}},
        {"Square Millimeter", "mm*mm", 1e-6, "Square Meter", nullptr, "s", {"sq mm", "mm^2", "mm^"}},
        {"Square Micrometer", "um*um", 1e-12, "Square Meter", nullptr, "s",
         {"sq um", "um^2", "um^", "Square Micron", "square micron", "Square Microns", "square microns"}},
        {"Square Nanometer", "nm*nm", 1e-18, "Square Meter", nullptr, "s", {"sq nm", "nm^2", "nm^"}},
        {"Square Angstrom", "Ang*Ang", 1e-20, "Square Meter", nullptr, "s", {"sq A", "A^2", "A^"}},
        {"Square Mile", "mi.*mi.", 2589988.0, "Square Meter", nullptr, "s", {"sq mi.", "sq mi", "mi^2", "mi.^2"}},
        {"Square Yard", "yd.*yd.", 0.8361274, "Square Meter", nullptr, "s", {"sq yd.", "sq yd", "yd^2", "yd.^2"}},
        {"Square Foot", "ft.*ft.", 0.09290304, "Square Meter", nullptr, "",
         {"sq ft.", "sq ft", "ft^2", "ft.^2", "Square Feet", "square feet"}},
        {"Square Inch", "in.*in.", 0.00064516, "Square Meter", nullptr, "es", {"sq in.", "sq in", "in^2", "in.^2"}},
        {"Square Milliinch", "mil.*mil.", 6.4516e-10, "Square Meter", nullptr, "es",
         {"sq mil.", "sq mil", "mil^2", "mil.^2", "Square Mil", "square mil", "Square Mils", "square mils"}},
    };
    Basis basis(*this);
    // Needed before Register: the rows name "Square Meter" as their base, and the first of them
    // would otherwise look for a unit that is not in the dictionary yet and be skipped.
    basis.Provide("Square Meter", basis("Meter") * basis("Meter"));
    // Has to be asked here, because Register clears the mark before its first row. If "Meter" were
    // missing, the provided product would be made of placeholders and the rows would still count
    // as complete.
    if (basis.Complete()) {
        UnitTables::Register(*this, basis, rows, all, AlternateNames::AfterLastRow);
    }
}

// Cubic Meter likewise is Meter * Meter * Meter.
void UnitDictionary::registerVolumeUnits(bool all)
{
    // Factors are cubes of the length factors, in places rounded: 0.0254 cubed is 1.638706e-5. The
    // Liter is 0.001 cubic metre, and the Milliliter has the same 1e-6 as the Cubic Centimeter.
    // "oz." and "oz" are shared with the Ounce of mass, so LookupUnit reports a collision for them
    // unless a differentiator picks the volume or the mass.
    const std::vector<Row> rows = {
        {"Cubic Meter", "m^3", 1.0, "Cubic Meter", nullptr, "s", {}},
        {"Cubic Kilometer", "km^3", 1000000000.0, "Cubic Meter", nullptr, "s", {}},
        {"Cubic Centimeter", "cm^3", 1e-6, "Cubic Meter", nullptr, "s", {"cc"}},
        {"Cubic Millimeter", "mm^3", 1e-9, "Cubic Meter", nullptr, "s", {}},
        {"Cubic Micrometer", "um^3", 1e-18, "Cubic Meter", nullptr, "s",
         {"Cubic Micron", "Cubic Microns", "cubic micron", "cubic microns"}},
        {"Cubic Nanometer", "nm^3", 1e-27, "Cubic Meter", nullptr, "s", {}},
        {"Cubic Angstrom", "A^3", 1e-30, "Cubic Meter", nullptr, "s", {}},
        {"Cubic Mile", "mi.^3", 4168182000.0, "Cubic Meter", nullptr, "s", {"mi^3"}},
        {"Cubic Yard", "yd.^3", 0.7645549, "Cubic Meter", nullptr, "s", {"yd^3"}},
        {"Cubic Foot", "ft.^3", 0.02831685, "Cubic Meter", nullptr, "", {"ft^3", "Cubic Feet", "cubic feet"}},
        {"Cubic Inch", "in.^3", 1.638706e-5, "Cubic Meter", nullptr, "es", {"in^3"}},
        {"Cubic Milliinch", "mil.^3", 1.638706e-14, "Cubic Meter", nullptr, "es",
         {"mil^3", "mils^3", "Cubic Mil", "cubic mil", "Cubic Mils", "cubic mils"}},
        {"Liter", "L", 0.001, "Cubic Meter", nullptr, "s", {}},
        {"Milliliter", "mL", 1e-6, "Cubic Meter", nullptr, "s", {}},
        {"Gallon", "gal.", 0.003785412, "Cubic Meter", nullptr, "s", {"gal"}},
        {"Fluid Ounce", "oz.", 2.957353e-5, "Cubic Meter", nullptr, "s", {"oz"}},
    };
    Basis basis(*this);
    // Provided under the name the rows use as their base, since the dictionary gets its own "Cubic
    // Meter" only from the first row.
    basis.Provide("Cubic Meter", basis("Meter") * basis("Meter") * basis("Meter"));
    // As for areas, a missing "Meter" has to stop the table before Register resets the mark.
    if (basis.Complete()) {
        UnitTables::Register(*this, basis, rows, all, AlternateNames::AfterLastRow);
    }
}

// "mOhms" is not an alternate name of the megaohm: it reads as milliohms.
void UnitDictionary::registerElectroMagneticUnits(bool all)
{
    // A row has either a base name or a definition: the derived units are built from base units by
    // the functions above, the ampere multiples from "Ampere" directly. The Microampere's symbol
    // is split into two literals because A is a hexadecimal digit and would otherwise be read as
    // part of the \xB5 escape. "ohm" is listed although AddUnit derives it from the name; the
    // repeated pair is dropped on registration.
    const std::vector<Row> rows = {
        {"Coulomb", "C", 1.0, nullptr, Charge, "s", {}},
        {"Volt", "V", 1.0, nullptr, Voltage, "s", {}},
        {"Farad", "F", 1.0, nullptr, Capacitance, "s", {}},
        {"Ohm", "ohms", 1.0, nullptr, Resistance, "", {"Ohms", "ohm"}},
        {"Kilohm", "kOhms", 1000.0, nullptr, Resistance, "", {"KOhms", "Kohm", "kOhm"}},
        {"Megaohm", "MOhms", 1000000.0, nullptr, Resistance, "", {"Mohm", "MOhm"}},
        {"Siemens", "S", 1.0, nullptr, Conductance, "", {}},
        {"Weber", "Wb", 1.0, nullptr, MagneticFlux, "s", {}},
        {"Tesla", "T", 1.0, nullptr, FluxDensity, "s", {}},
        {"Henry", "H", 1.0, nullptr, Inductance, "", {}},
        {"Kiloampere", "kA", 1000.0, "Ampere", nullptr, "s", {}},
        {"Milliampere", "mA", 0.001, "Ampere", nullptr, "s", {}},
        {"Microampere", "\xB5" "A", 1e-6, "Ampere", nullptr, "s", {}},
        {"Nanoampere", "nA", 1e-9, "Ampere", nullptr, "s", {}},
        {"Picoampere", "pA", 1e-12, "Ampere", nullptr, "s", {}},
        {"Femtoampere", "fA", 1e-15, "Ampere", nullptr, "s", {}},
    };
    Basis basis(*this);
    UnitTables::Register(*this, basis, rows, all, AlternateNames::AfterLastRow);
}

// Must run after registerElectroMagneticUnits, which adds "Volt"; without that unit each row here
// is incomplete and nothing is added.
void UnitDictionary::registerVoltUnits(bool all)
{
    const std::vector<Row> rows = {
        {"Kilovolt", "kV", 1000.0, "Volt", nullptr, "s", {}},
        {"Millivolt", "mV", 0.001, "Volt", nullptr, "s", {}},
        {"Microvolt", "\xB5V", 1e-6, "Volt", nullptr, "s", {}},
        {"Nanovolt", "nV", 1e-9, "Volt", nullptr, "s", {}},
        {"Picovolt", "pV", 1e-12, "Volt", nullptr, "s", {}},
    };
    Basis basis(*this);
    UnitTables::Register(*this, basis, rows, all, AlternateNames::AfterLastRow);
}

// The further rows are Lumen, Becquerel and Sievert. The Electronvolt as given here is one joule.
void UnitDictionary::registerTheRestOfUnits(bool all)
{
    // Compound units mostly have factor 1.0 because the scale comes from the units in the
    // definition: a mile per hour is 1609.344 / 3600 = 0.44704 metre per second. The lambdas
    // capture nothing, which is what lets them convert to the plain function pointer of a Row.
    // Order counts within the table: "Newton per Arb" and its fractions need the newton rows above
    // them. "Volts" is found through the plural that AddUnit made for "Volt", so that row's suffix
    // must stay.
    const std::vector<Row> rows = {
        {"Meter per Second", "m/s", 1.0, nullptr, [](Basis& u) { return u("Meter") / u("Second"); }, "",
         {"Meters per Second", "meters per second", "Meters/Second", "Meter/Second", "meter/second", "meters/second"}},
        {"Mile per Hour", "mph", 1.0, nullptr, [](Basis& u) { return u("Mile") / u("Hour"); }, "",
         {"miles per hour", "Miles per Hour", "Miles/Hour", "miles per hour", "miles/hour", "mi/hr", "mi./hr."}},
        {"Micrometer per Second", "um/s", 1.0, nullptr, [](Basis& u) { return u("Micrometer") / u("Second"); }, "",
         {"Micrometers per Second", "micrometers per second", "Micrometers/Second", "Micrometer/Second",
          "micrometer/second", "micrometers/second", "Microns/Second", "Microns per Second", "Micron/Second",
          "Micron per Second", "microns/second", "microns per second", "micron/second", "micron per second", "\xB5m/s",
          "\xB5m/sec"}},
        {"Meter per Second Squared", "m/(s*s)", 1.0, nullptr,
         [](Basis& u) { return u("Meter") / u("Second") / u("Second"); }, "",
         {"meter per second squared", "meters per second squared", "Meters per Second Squared", "Meter/Second Squared",
          "meter/second squared", "Meters/Second Squared", "meters/second squared", "m/(s^2)"}},
        {"Micrometer per Second Squared", "um/s*s", 1.0, nullptr,
         [](Basis& u) { return u("Micrometer") / (u("Second") * u("Second")); }, "",
         {"Micrometers per Second Squared", "micrometers per second squared", "Micrometers/Second Squared",
          "Micrometer/Second Squared", "micrometer/second squared", "micrometers/second squared",
          "Microns/Second Squared", "Microns per Second Squared", "Micron/Second Squared", "Micron per Second Squared",
          "microns/second squared", "microns per second squared", "micron/second squared", "micron per second squared",
          "um/(s^2)"}},
        {"Kilogram per Cubic Meter", "kg/(m^3)", 1.0, nullptr,
         [](Basis& u) { return u("Kilogram") / u("Meter") / u("Meter") / u("Meter"); }, "",
         {"kilogram per cubic meter", "kilogram/cubic meter", "Kilogram/Cubic Meter", "Kilograms per Cubic Meter",
          "Kilograms/Cubic Meter", "kilograms per cubic meter", "kilograms/cubic meter"}},
        {"Newton", "N", 1.0, nullptr, Force, "s", {}},
        {"Newton per meter", "N/m", 1.0, nullptr,
         [](Basis& u) { return u("Kilogram") * u("Meter") / u("Second") / u("Second") / u("Meter"); }, "s", {}},
        {"Piconewton", "pN", 1e-12, nullptr, Force, "s", {}},
        {"Nanonewton", "nN", 1e-9, nullptr, Force, "s", {}},
        {"Micronewton", "\xB5N", 1e-6, nullptr, Force, "", {"uN"}},
        {"Hertz", "Hz", 1.0, nullptr, Frequency, "", {}},
        {"Kilohertz", "kHz", 1000.0, nullptr, Frequency, "", {}},
        {"Pascal", "Pa", 1.0, nullptr, Pressure, "", {}},
        {"Gigapascal", "GPa", 1000000000.0, nullptr, Pressure, "", {}},
        {"Megapascal", "MPa", 1000000.0, nullptr, Pressure, "", {}},
        {"Pascal Approx", "Pa\xB1", 1.0, nullptr, Pressure, "", {}},
        {"GigaPascal Approx", "GPa\xB1", 1000000000.0, nullptr, Pressure, "", {}},
        {"MegaPascal Approx", "MPa\xB1", 1000000.0, nullptr, Pressure, "", {}},
        {"Joule", "J", 1.0, nullptr, Energy, "s", {}},
        {"Electronvolt", "eV", 1.0, nullptr, Energy, "s", {}},
        {"Electronvolt Approx", "eV\xB1", 1.0, nullptr, Energy, "s", {}},
        {"Watt", "W", 1.0, nullptr, Power, "s", {}},
        {"Lux", "lx", 1.0, nullptr, [](Basis& u) { return u("Candela") / u("Meter") / u("Meter"); }, "", {}},
        {"Gray", "Gy", 1.0, nullptr, Dose, "s", {}},
        {"Lumen", "lm", 1.0, "Candela", nullptr, "s", {}, true},
        {"Becquerel", "Bq", 1.0, nullptr, Frequency, "s", {}, true},
        {"Sievert", "Sv", 1.0, nullptr, Dose, "s", {}, true},
        {"Nanometers per Volt", "nm/V", 1.0, nullptr, [](Basis& u) { return u("Nanometer") / u("Volts"); }, "",
         {"Nanometer per Volt"}},
        {"Nanometers Approx per Volt", "nm\xB1/V", 1.0, nullptr,
         [](Basis& u) { return u("Nanometer Approx") / u("Volts"); }, "",
         {"Nanometers Approx per Volt"}},
        {"Nanometers per Volt squared", "nm/V^", 1.0, nullptr,
         [](Basis& u) { return u("Nanometer") / u("Volts") / u("Volts"); }, "",
         {"Nanometer per Volt squared"}},
        {"Picometers per Volt", "pm/V", 1.0, nullptr, [](Basis& u) { return u("Picometer") / u("Volts"); }, "",
         {"Picometer per Volt"}},
        {"Microns per Volt", "um/V", 1.0, nullptr, [](Basis& u) { return u("Micrometer") / u("Volts"); }, "",
         {"\xB5m/V"}},
        {"Milliarb", "mArb", 1.0, "Unitless", nullptr, "", {}},
        {"log(Arb)", "log(Arb)", 1.0, "Unitless", nullptr, "", {}},
        {"log(Pa)", "log(Pa)", 1.0, "Unitless", nullptr, "", {}},
        {"log(Pa) Approx", "log(Pa)\xB1", 1.0, "Unitless", nullptr, "", {}},
        {"log(Ohm)", "log(Ohm)", 1.0, "Unitless", nullptr, "", {}},
        {"log(nA)", "log(nA)", 1.0, "Unitless", nullptr, "", {}},
        {"Count", "Count", 1.0, "Unitless", nullptr, "", {}},
        {"Ampere per Volt", "A/V", 1.0, nullptr, [](Basis& u) { return u("Ampere") / u("Volt"); }, "", {}},
        {"Nanoampere per Volt", "nA/V", 1.0, nullptr, [](Basis& u) { return u("Nanoampere") / u("Volt"); }, "", {}},
        {"Picoampere per Volt", "pA/V", 1.0, nullptr, [](Basis& u) { return u("Picoampere") / u("Volt"); }, "", {}},
        {"Millivolt per Nanoampere", "mV/nA", 1.0, nullptr,
         [](Basis& u) { return u("Millivolt") / u("Nanoampere"); }, "", {}},
        {"Newton per Arb", "N/Arb", 1.0, nullptr, [](Basis& u) { return u("Newton") / u("Arb"); }, "", {}},
        {"Nanonewton per Arb", "nN/Arb", 1.0, nullptr, [](Basis& u) { return u("Nanonewton") / u("Arb"); }, "", {}},
        {"Piconewton per Arb", "pN/Arb", 1.0, nullptr, [](Basis& u) { return u("Piconewton") / u("Arb"); }, "", {}},
        {"Micronewton per Arb", "\xB5N/Arb", 1.0, nullptr, [](Basis& u) { return u("Micronewton") / u("Arb"); }, "",
         {"uN/Arb"}},
    };
    // Nothing is provided here, so names such as "Mile", "Hour", "Nanoampere" and "Millivolt" must
    // already be in the dictionary from the earlier tables.
    Basis basis(*this);
    // With WithRow the alternate names go to AddUnit along with the unit, so they are registered
    // ahead of its symbol and derived names and before the next row is made.
    UnitTables::Register(*this, basis, rows, all, AlternateNames::WithRow);
}

} // namespace Core
} // namespace Qor
