// Self-test check of physical units: conversions between units, unit arithmetic and the dictionary.
#include "SelfTest.h"

#include "Infrastructure/QorCore/UnitizedValue.h"

#include <cmath>
#include <string>

using Qor::Core::UnitizedValue;

QOR_SELFTEST_CHECK(CheckUnits, "Physical units", 220)
{
    bool ok = true;
    UnitizedValue<double> speed(60, "Mile per Hour");
    speed.ConvertTo("Meter per Second");
    // A mile is 1609.344 metres, so 60 * 1609.344 / 3600 = 26.8224. The tolerance allows for
    // rounding in the double arithmetic.
    ok &= SelfTest::Expect(out, std::fabs(static_cast<double>(speed) - 26.8224) < 1e-9,
                           "60 miles per hour is " + speed.ToString());

    UnitizedValue<double> temperature(98.6, "Fahrenheit");
    temperature.ConvertTo("Celsius");
    // This conversion needs an offset as well as a factor: (98.6 - 32) * 5 / 9 = 37. A conversion
    // by factor alone would miss it.
    ok &= SelfTest::Expect(out, std::fabs(static_cast<double>(temperature) - 37.0) < 1e-9,
                           "98.6 Fahrenheit is " + temperature.ToString());

    // The product must be recognised as a unit with its own name: 3 N times 2 m is 6 newton
    // metres, which has to come out as "6 J".
    const UnitizedValue<double> work = UnitizedValue<double>(3, "Newton") * UnitizedValue<double>(2, "Meter");
    ok &= SelfTest::Expect(out, work.ToString() == "6 J" && work.GetUnits()->GetName() == "Joule",
                           "3 newton times 2 metre is " + work.ToString() + " (" + work.GetUnits()->GetName() + ")");

    const std::size_t count = Qor::Core::UnitizedValueBase::GetGlobalDictionary()->GetUnitCount();
    // The count is exact, so adding a unit to the dictionary or removing one means changing this
    // number too.
    ok &= SelfTest::Expect(out, count == 148, "the unit dictionary holds " + std::to_string(count) + " units");
    return ok;
}
