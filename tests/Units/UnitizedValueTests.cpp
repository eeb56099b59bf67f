// Tests of UnitizedValue<double>: lookups, conversions, comparisons, arithmetic and text.
#include "Infrastructure/QorCore/UnitDescriptor_Temperature.h"
#include "Infrastructure/QorCore/UnitizedValue.h"
#include "TestSupport/ExpectRaised.h"
#include "Units/UnitDictionaryContents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

using Qor::Core::UnitDescriptor;
using Qor::Core::UnitDictionary;
using Qor::Core::UnitizedValueBase;
// The tests build values from a number and a unit name, then compare, convert, combine and print
// them. Names are resolved in the global dictionary unless a value or a call brings a local one.
// Many checks compare unit pointers rather than contents: a value built by name shares the
// dictionary's descriptor, while a converted value holds a copy of its own. Failing operations are
// expected to raise a particular type, and several tests then check that the value kept its number
// and unit.
typedef Qor::Core::UnitizedValue<double> Value;

namespace {

// Returns the dictionary's own pointer, so comparing with it tells a shared descriptor from an
// equal copy.
UnitDictionary::UnitPtr Global(const char* name)
{
    return UnitizedValueBase::GetGlobalDictionary()->LookupUnit(name);
}

// The number with six significant digits followed by the unit's symbol, as in "39.3701" or "3 m".
// It does for short expectations, but exact numbers are checked through the cast to double.
std::string Text(const Value& value)
{
    return value.ToString();
}

} // namespace

TEST(UnitizedValue, ComparisonsInOneUnitAndAcrossUnits)
{
    const Value twelve(12, "Inch");
    const Value fifteen(15, "Inch");
    EXPECT_TRUE(twelve == Value(12, "Inch"));
    // Each operator is checked for both outcomes, so one that is constantly true or has its
    // operands swapped fails.
    EXPECT_TRUE(twelve < fifteen && twelve <= fifteen && !(twelve > fifteen) && !(twelve >= fifteen));
    EXPECT_TRUE(fifteen > twelve && fifteen >= twelve && !(fifteen < twelve) && !(fifteen <= twelve));
    EXPECT_TRUE(twelve != fifteen && !(twelve == fifteen));
    // Twelve inches turned into feet may be off in the last bit, so this uses a tolerance where
    // the kilometer below is compared exactly.
    EXPECT_TRUE(Value(1, "Foot").IsEqual(twelve, 1e-15));
    EXPECT_TRUE(Value(1, "Kilometer") == Value(1000, "Meter"));
    EXPECT_TRUE(Value(1, "Kilometer") >= Value(1000, "Meter") && Value(1, "Kilometer") <= Value(1000, "Meter"));
    // The numbers alone would give the opposite answer: 1 is less than 2, but a yard is 3 feet.
    EXPECT_TRUE(Value(1, "Yard") > Value(2, "Foot"));
    EXPECT_TRUE(Value(1, "Kilometer") < Value(1, "Mile"));
}

TEST(UnitizedValue, UnitsOfOtherDimensionsDoNotCompare)
{
    const Value speed(1, "Meter per Second");
    // Seconds per meter has the exponents of a speed with the signs reversed, so no factor can
    // convert one into the other.
    Value pace = Value(1, "Second") / Value(1, "Meter");
    // Equality answers false for units that cannot be converted, while the ordering operators
    // below raise.
    EXPECT_FALSE(speed == pace);
    EXPECT_TRUE(speed != pace);
    // No tolerance, however large, makes values of different dimensions equal.
    EXPECT_FALSE(speed.IsEqual(pace, 1e300));
    using XNoUnitConversion = Value::XNoUnitConversion;
    const auto raised = TestSupport::ExpectRaised<XNoUnitConversion>([&] { return speed < pace; });
    if (raised) {
        // The right operand is converted to the unit of the left, so the message names pace's unit
        // first and speed's second.
        EXPECT_EQ(raised->GetData(Qor::Core::AlertInfo::sMESSAGE),
                  "Illegal unit conversion from \"" + pace.GetUnits()->GetName() + "\" to \"Meter per Second\"");
        EXPECT_EQ(raised->GetData(Qor::Core::AlertInfo::sLOG_NAME), "Qor.Core.UnitizedValue");
    }
    TestSupport::ExpectRaised<XNoUnitConversion>([&] { return speed <= pace; });
    TestSupport::ExpectRaised<XNoUnitConversion>([&] { return speed > pace; });
    TestSupport::ExpectRaised<XNoUnitConversion>([&] { return speed >= pace; });
    TestSupport::ExpectRaised<XNoUnitConversion>([&] { pace += speed; });
    TestSupport::ExpectRaised<XNoUnitConversion>([&] {
        // ConvertTo changes the value and speed is const, so the conversion is tried on a copy.
        Value copy(speed);
        copy.ConvertTo(pace.GetUnits());
    });
    // "Second" is a known name, so the lookup succeeds and the failure comes from the dimensions.
    TestSupport::ExpectRaised<XNoUnitConversion>([&] { return speed.ToString("Second"); });
    // The refused addition above must not have touched the number.
    EXPECT_EQ(static_cast<double>(pace), 1.0);
}

TEST(UnitizedValue, UnknownNamesAreNotFound)
{
    using XUnitNotFound = Value::XUnitNotFound;
    const auto raised = TestSupport::ExpectRaised<XUnitNotFound>([] { Value v(1, "Furlong"); });
    if (raised) {
        EXPECT_EQ(raised->GetData(Qor::Core::AlertInfo::sMESSAGE), "Furlong unit not found in the unit dictionary");
    }
    Value meters(3, "Meter");
    TestSupport::ExpectRaised<XUnitNotFound>([&] { meters.ConvertTo("Furlong"); });
    TestSupport::ExpectRaised<XUnitNotFound>([&] { return meters.ToString("Furlong"); });
    // "m" is an alternate name of more than one unit. This is reported as a collision, not as a
    // name that was not found.
    TestSupport::ExpectRaised<UnitDictionary::XAlternateNameCollision>([] { Value v(1, "m"); });
    // An empty unit pointer is refused as a bad argument before anything is converted.
    TestSupport::ExpectRaised<Qor::Core::InvalidParameter>([&] { meters.ConvertTo(UnitDictionary::UnitPtr()); });
    // Three failed conversions later the value still has its number and its unit.
    EXPECT_EQ(Text(meters), "3 m");
}

TEST(UnitizedValue, ConversionsKeepACopyOfTheTarget)
{
    Value length(2, "Mile");
    const Value before(length);
    length.ConvertTo("Meter");
    EXPECT_DOUBLE_EQ(static_cast<double>(length), 3218.688);
    // The pointers differ but the descriptors are equal: the conversion stored a copy and not the
    // dictionary's unit.
    EXPECT_NE(length.GetUnits(), Global("Meter"));
    EXPECT_TRUE(*length.GetUnits() == *Global("Meter"));
    EXPECT_EQ(static_cast<double>(before), 2.0);
    // A value that was never converted still points to the dictionary's own descriptor, and so
    // does its copy.
    EXPECT_EQ(before.GetUnits(), Global("Mile"));

    // Equal factors convert without rounding.
    Value arb(0.1, "Arb");
    arb.ConvertTo("Meter Approx");
    EXPECT_EQ(static_cast<double>(arb), 0.1);

    Value kelvin(273.15, "Kelvin");
    kelvin.ConvertTo("Celsius");
    // Exactly zero, so the offset must be applied without passing through a rounded factor.
    EXPECT_EQ(static_cast<double>(kelvin), 0.0);
    EXPECT_EQ(Text(kelvin), "0 C");
    // The overload that takes a descriptor instead of a name; coming back from 0 restores 273.15
    // exactly.
    kelvin.ConvertTo(*Global("Kelvin"));
    EXPECT_EQ(static_cast<double>(kelvin), 273.15);
    Value fahrenheit(273.15, "Kelvin");
    fahrenheit.ConvertTo("Fahrenheit");
    EXPECT_NEAR(static_cast<double>(fahrenheit), 32.0, 1e-12);
    Value roundTrip(-40.5, "Fahrenheit");
    roundTrip.ConvertTo("Celsius");
    // (-40.5 - 32) * 5 / 9 is -40.2777..., so both the offset and the factor take part.
    EXPECT_NEAR(static_cast<double>(roundTrip), -40.2777777777778, 1e-9);
    roundTrip.ConvertTo("Fahrenheit");
    EXPECT_NEAR(static_cast<double>(roundTrip), -40.5, 1e-12);
    Value celsius(20, "Celsius");
    celsius.ConvertTo("Kelvin");
    // The expected value is written as a sum so that it is rounded in the same way as the
    // conversion.
    EXPECT_EQ(static_cast<double>(celsius), 20 + 273.15);
}

TEST(UnitizedValue, RepeatedConversionsReuseTheValuesOwnDescriptorOnlyWhileNothingSharesIt)
{
    Value length(2, "Mile");
    length.ConvertTo("Meter");
    // Holding this pointer makes the descriptor shared, which is the condition under test; without
    // it the next conversion could overwrite the descriptor.
    const UnitDictionary::UnitPtr own = length.GetUnits();
    const UnitDescriptor* const ownAddress = own.get();
    // Shared with `own`: the conversion makes a new copy and `own` keeps the meter.
    length.ConvertTo("Kilometer");
    EXPECT_NE(length.GetUnits(), own);
    EXPECT_TRUE(*own == *Global("Meter"));
    EXPECT_EQ(own->GetName(), "Meter");
    // Unshared: overwritten in place, equal to the target in every field.
    const UnitDescriptor* const kilometer = length.GetUnits().get();
    // `own` keeps the old descriptor alive, so its address cannot have been given to the new one
    // and the comparison means something.
    EXPECT_NE(kilometer, ownAddress);
    length.ConvertTo("Foot");
    EXPECT_EQ(length.GetUnits().get(), kilometer);
    EXPECT_TRUE(*length.GetUnits() == *Global("Foot"));
    EXPECT_EQ(length.GetUnits()->GetName(), "Foot");
    EXPECT_EQ(length.GetUnits()->GetAbbreviation(), Global("Foot")->GetAbbreviation());
    // Reuse must not turn into sharing: the next conversion would then overwrite the dictionary's
    // own foot.
    EXPECT_NE(length.GetUnits(), Global("Foot"));
    EXPECT_NEAR(static_cast<double>(length), 2 * 5280.0, 1e-9);
    // A copy of the value shares the descriptor, so the next conversion leaves it alone.
    const Value copy(length);
    length.ConvertTo("Meter");
    EXPECT_EQ(copy.GetUnits()->GetName(), "Foot");
    EXPECT_NEAR(static_cast<double>(copy), 2 * 5280.0, 1e-9);
    EXPECT_EQ(length.GetUnits()->GetName(), "Meter");
    // Temperature scales are copied as before.
    Value temperature(20, "Celsius");
    temperature.ConvertTo("Kelvin");
    temperature.ConvertTo("Fahrenheit");
    // A temperature scale is a derived type that carries its own behavior. Overwriting the fields
    // of a Kelvin descriptor would not make it a Fahrenheit one, so the type itself is checked.
    EXPECT_NE(dynamic_cast<const Qor::Core::UnitDescriptor_Fahrenheit*>(temperature.GetUnits().get()), nullptr);
    EXPECT_NEAR(static_cast<double>(temperature), 68.0, 1e-9);
}

TEST(UnitizedValue, IsEqualIncludesBothEnds)
{
    const Value meter(1, "Meter");
    // 0.5, 1 and 1.5 are exact in binary, so the difference equals the tolerance without rounding
    // and really tests the end of the range.
    EXPECT_TRUE(meter.IsEqual(Value(1.5, "Meter"), 0.5));
    EXPECT_TRUE(meter.IsEqual(Value(0.5, "Meter"), 0.5));
    EXPECT_FALSE(meter.IsEqual(Value(1.5000001, "Meter"), 0.5));
    // The tolerance is in the unit of the left value: 0.00005 centimeter is 5e-7 meter, which is
    // within 1e-6, though the same difference taken in centimeters would not be.
    EXPECT_TRUE(meter.IsEqual(Value(100.00005, "Centimeter"), 0.000001));
    EXPECT_FALSE(meter.IsEqual(Value(100.01, "Centimeter"), 0.000001));
    EXPECT_FALSE(meter.IsEqual(Value(1, "Second"), 1e300));
}

TEST(UnitizedValue, ProductsTakeTheRepresentativeUnit)
{
    const Value area = Value(3, "Meter") * Value(2, "Meter");
    EXPECT_EQ(static_cast<double>(area), 6.0);
    EXPECT_EQ(area.GetUnits()->GetName(), "Square Meter");
    // The product has the name of the dictionary's unit but holds a descriptor of its own.
    EXPECT_NE(area.GetUnits(), Global("Square Meter"));

    const Value scaled = Value(3) * Value(2, "Meter");
    EXPECT_EQ(static_cast<double>(scaled), 6.0);
    // A factor without a unit leaves the other operand's descriptor in place, pointer and all. No
    // representative is searched for, otherwise the name would be Arb.
    EXPECT_EQ(scaled.GetUnits(), Global("Meter"));
    const Value scaledRight = Value(2, "Meter") * Value(3);
    EXPECT_EQ(static_cast<double>(scaledRight), 6.0);
    EXPECT_EQ(scaledRight.GetUnits(), Global("Meter"));

    const Value length = Value(6, "Square Meter") / Value(2, "Meter");
    EXPECT_EQ(static_cast<double>(length), 3.0);
    // The quotient is a plain length of factor one, and Arb is the first unit with that factor.
    // The name meter is therefore lost in a division that yields a length.
    EXPECT_EQ(length.GetUnits()->GetName(), "Arb");

    const Value ratio = Value(1, "Meter") / Value(1, "Inch");
    // The ratio of the two units, 1 / 0.0254, moves into the number, and the result is left with a
    // unit without name or symbol.
    EXPECT_NEAR(static_cast<double>(ratio), 39.37007874, 1e-8);
    EXPECT_EQ(ratio.GetUnits()->GetName(), "");
    EXPECT_EQ(Text(ratio), "39.3701");

    // Mole per liter times milliliter is a thousandth of a mole. The product takes the unit Mole
    // and puts the 0.001 into the number.
    EXPECT_EQ(Text(Value(1, "Mole") / Value(1, "Liter") * Value(1, "Milliliter")), "0.001 mol");
    EXPECT_EQ(Text(Value(1, "Newton") * Value(1, "Millimeter")), "0.001 J");
    EXPECT_EQ(Text(Value(10, "Meter") / Value(4, "Second")), "2.5 m/s");
    // One over a second has the factor of several units; Hertz is the one that represents them.
    EXPECT_EQ(Text(Value(8) / Value(2, "Second")), "4 Hz");
    EXPECT_EQ(Text(Value(9) / Value(3)), "3");
}

TEST(UnitizedValue, SumsConvertIntoTheLeftUnit)
{
    Value sum(1, "Foot");
    sum += Value(6, "Inch");
    EXPECT_DOUBLE_EQ(static_cast<double>(sum), 1.5);
    // Addition changes the number alone: the sum still points to the dictionary's foot, with 6
    // inches added as 0.5.
    EXPECT_EQ(sum.GetUnits(), Global("Foot"));
    sum -= Value(0.5, "Yard");
    // Half a yard is 1.5 feet, which cancels the sum up to rounding.
    EXPECT_NEAR(static_cast<double>(sum), 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(static_cast<double>(Value(1, "Kilometer") + Value(500, "Meter")), 1.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(Value(1, "Hour") - Value(30, "Minute")), 0.5);
}

TEST(UnitizedValue, SignChanges)
{
    Value value(-3, "Second");
    value.Negate();
    EXPECT_EQ(static_cast<double>(value), 3.0);
    const Value negated = -value;
    EXPECT_EQ(static_cast<double>(negated), -3.0);
    EXPECT_EQ(static_cast<double>(value), 3.0);
    // Unary minus returns a new value that shares the descriptor, whereas Negate works in place.
    EXPECT_EQ(negated.GetUnits(), value.GetUnits());

    const Value unitless(2.5);
    EXPECT_TRUE(unitless + -unitless == Value(0));
    const Value meter(2.5, "Meter");
    EXPECT_TRUE(meter + -meter == Value(0, "Meter"));
    // Zero meters is not the number zero: the dimensions differ, so equality is false.
    EXPECT_FALSE(meter + -meter == Value(0));
}

TEST(UnitizedValue, TemperaturesRefuseToBeMultiplied)
{
    using XIllegalArithmetic = Qor::Core::UnitDescriptor_Temperature::XIllegalArithmetic;
    Value celsius(20, "Celsius");
    // The product with a unit has to be refused before the value changes; the text below confirms
    // it is still 20 C.
    TestSupport::ExpectRaised<XIllegalArithmetic>([&] { celsius *= Value(2, "Meter"); });
    TestSupport::ExpectRaised<XIllegalArithmetic>([&] { return celsius / Value(2, "Second"); });
    EXPECT_EQ(Text(celsius), "20 C");
    // A plain number is allowed and scales the number shown, 20 to 40, not the absolute
    // temperature.
    EXPECT_EQ(Text(celsius * Value(2)), "40 C");
    // With the temperature on the right the product is accepted. No unit fits it, so the symbol is
    // put together from those of the operands.
    EXPECT_EQ(Text(Value(2, "Meter") * celsius), "40 m * C");
}

TEST(UnitizedValue, Text)
{
    EXPECT_EQ(Text(Value(1, "Meter")), "1 m");
    // Six significant digits hide the tail that a float leaves when it is stored in a double.
    EXPECT_EQ(Text(Value(52.29999923706055, "Celsius")), "52.3 C");
    EXPECT_EQ(Text(Value(1234567, "Meter")), "1.23457e+06 m");
    EXPECT_EQ(Text(Value(-2)), "-2");
    EXPECT_EQ(Value(1, "Kilometer").ToString("Meter"), "1000 m");
    EXPECT_EQ(Value(0, "Celsius").ToString("Fahrenheit"), "32 F");

    std::ostringstream out;
    // The width applies to number and symbol together: "1 m" has three characters and gets five
    // dots to fill eight. Streams drop the width after each output but keep the fill, so the
    // second value sets its width again and the third, with none, is not padded.
    out << std::setw(8) << std::setfill('.') << Value(1, "Meter") << '|' << std::setw(4) << Value(7) << '|'
        << std::fixed << std::setprecision(2) << Value(1.5, "Second");
    EXPECT_EQ(out.str(), ".....1 m|...7|1.50 s");
}

TEST(UnitizedValue, LocalDictionaries)
{
    UnitDictionary first(false);
    // The quotient carries the right factor and exponents; the name and symbol set next are what
    // lookups and text will use.
    UnitDescriptor hourPerMile = *Global("Hour") / *Global("Mile");
    hourPerMile.SetName("Hour per Mile");
    hourPerMile.SetAbbreviation("hpm");
    UnitDescriptor secondPerMeter = *Global("Second") / *Global("Meter");
    secondPerMeter.SetName("Second per Meter");
    secondPerMeter.SetAbbreviation("spm");
    // The dictionary is given a copy, so the local descriptor can be added to the second
    // dictionary as well.
    first.AddUnit(hourPerMile.MakeCopy(), "");
    first.AddUnit(secondPerMeter.MakeCopy(), "");
    UnitDictionary second(false);
    second.AddUnit(hourPerMile.MakeCopy(), "");

    Value pace(5, "Hour per Mile", second);
    EXPECT_EQ(Text(pace), "5 hpm");
    // The value searches the dictionary it was built with, and `second` lacks this unit.
    TestSupport::ExpectRaised<Value::XUnitNotFound>([&] { return pace.ToString("Second per Meter"); });
    // 5 hours per mile are 18000 s / 1609.344 m, about 11.1847. The dictionary passed here serves
    // this one call; the value keeps its own until SetLocalDictionary replaces it.
    EXPECT_EQ(pace.ToString("Second per Meter", first), "11.1847 spm");
    pace.SetLocalDictionary(first);
    EXPECT_EQ(pace.ToString("Second per Meter"), "11.1847 spm");
    const Value copy(pace);
    // Copying a value carries its local dictionary along.
    EXPECT_EQ(copy.ToString("Second per Meter"), "11.1847 spm");
    pace.ConvertTo("Second per Meter");
    EXPECT_EQ(Text(pace), "11.1847 spm");
    // Only the dictionary given to the constructor: the global one does not know the unit.
    TestSupport::ExpectRaised<Value::XUnitNotFound>([] { Value v(1, "Hour per Mile"); });

    // The unit search of a product asks the local dictionary after the global one.
    UnitDictionary cubes(false);
    UnitDescriptor hypercube = *Global("Meter") * *Global("Meter") * *Global("Meter") * *Global("Meter");
    hypercube.SetName("Hypercube");
    hypercube.SetAbbreviation("m4");
    cubes.AddUnit(hypercube.MakeCopy());
    Value side(2, "Meter");
    const Value withoutLocal = side * side * side * side;
    // No unit has the fourth power of a length, so the symbol is joined from those of the last two
    // operands.
    EXPECT_EQ(Text(withoutLocal), "16 m^3 * m");
    side.SetLocalDictionary(cubes);
    Value volume = side * side * side;
    // Set on the intermediate product explicitly, so the last step does not depend on whether a
    // product inherits the dictionary of its operands.
    volume.SetLocalDictionary(cubes);
    EXPECT_EQ(Text(volume * side), "16 m4");
}

TEST(UnitizedValue, EveryUnitOfADictionaryIsFoundAndConvertedToByName)
{
    UnitDictionary all(false);
    all.RegisterAllKnownUnits();
    const std::vector<UnitDictionary::UnitPtr> units = Qor::Core::UnitDictionaryContents::Units(all);
    // Guards the loop: with an empty or shortened list the checks below would pass without testing
    // much.
    ASSERT_GT(units.size(), 148u);
    for (const UnitDictionary::UnitPtr& unit : units) {
        const std::string& name = unit->GetName();
        Value value(2.5, name, all);
        // Finding the same pointer shows that no other unit takes this name first.
        EXPECT_EQ(value.GetUnits(), unit) << name;
        value.ConvertTo(name, all);
        // Converting to the unit a value already has must not round, yet the value still ends up
        // with a copy of the descriptor.
        EXPECT_EQ(static_cast<double>(value), 2.5) << name;
        EXPECT_NE(value.GetUnits(), unit) << name;
        EXPECT_TRUE(*value.GetUnits() == *unit) << name;
    }
    for (const UnitDictionary::UnitPtr& unit : Qor::Core::UnitDictionaryContents::Units(*UnitizedValueBase::GetGlobalDictionary())) {
        EXPECT_EQ(Value(1, unit->GetName()).GetUnits(), unit) << unit->GetName();
    }
}

TEST(UnitizedValue, ConversionByNameFollowsUnitsAddedToAndRemovedFromTheLocalDictionary)
{
    UnitDictionary local(false);
    // 660 feet are 201.168 meters, exactly one furlong with the factor used first, so the expected
    // numbers stay simple.
    Value length(660, "Foot");
    length.SetLocalDictionary(local);
    // Makes a new unit on each call, of `factor` meters, so the same name can come back later with
    // another size.
    const auto furlong = [](double factor) {
        return UnitDictionary::UnitPtr(new UnitDescriptor("Furlong", "fur", factor, *Global("Meter")));
    };
    TestSupport::ExpectRaised<Value::XUnitNotFound>([&] { length.ConvertTo("Furlong"); });
    ASSERT_TRUE(local.AddUnit(furlong(201.168)));
    length.ConvertTo("Furlong");
    EXPECT_DOUBLE_EQ(static_cast<double>(length), 1.0);
    // Each round starts again from feet, so the lookup has to be repeated and the number returns
    // to 660.
    length.ConvertTo("Foot");
    // Names are case-sensitive; the lower-case name and the symbol are alternate names.
    TestSupport::ExpectRaised<Value::XUnitNotFound>([&] { length.ConvertTo("FURLONG"); });
    length.ConvertTo("furlong");
    EXPECT_DOUBLE_EQ(static_cast<double>(length), 1.0);
    length.ConvertTo("Foot");
    local.RemoveUnit("Furlong");
    TestSupport::ExpectRaised<Value::XUnitNotFound>([&] { length.ConvertTo("Furlong"); });
    // Removing a unit also removes its symbol from the alternate names.
    TestSupport::ExpectRaised<Value::XUnitNotFound>([&] { length.ConvertTo("fur"); });
    // A unit of the same name added again is the one found, not the removed one.
    ASSERT_TRUE(local.AddUnit(furlong(100.0)));
    length.ConvertTo("Furlong");
    // 201.168 / 100. A lookup result remembered from before the removal would give 1 here.
    EXPECT_DOUBLE_EQ(static_cast<double>(length), 2.01168);
    length.ConvertTo("Foot");
    local.RemoveAllUnits();
    TestSupport::ExpectRaised<Value::XUnitNotFound>([&] { length.ConvertTo("Furlong"); });
    // The failed conversions since the last change to feet left the value alone.
    EXPECT_DOUBLE_EQ(static_cast<double>(length), 660.0);
}

TEST(UnitizedValue, ExportedConstants)
{
    struct Case {
        // A reference, so the exported object itself is tested and not a copy of it.
        const Value& value;
        double number;
    };
    const Case cases[] = {
        {Qor::Core::uv1, 1},
        {Qor::Core::uv2, 2},
        {Qor::Core::uvE, std::exp(1.0)},
        {Qor::Core::uvPI, 3.141592653589793},
        {Qor::Core::uv2_PI, 2 * 3.141592653589793},
        {Qor::Core::uvSQRT_2, std::sqrt(2.0)},
        {Qor::Core::uvSQRT_2_PI, std::sqrt(2 * 3.141592653589793)},
        {Qor::Core::uvNEGATIVE_1, -1},
        {Qor::Core::uvNEGATIVE_2, -2},
        {Qor::Core::uvNEGATIVE_E, -std::exp(1.0)},
        {Qor::Core::uvNEGATIVE_PI, -3.141592653589793},
        {Qor::Core::uvNEGATIVE_2_PI, -2 * 3.141592653589793},
        {Qor::Core::uvNEGATIVE_SQRT_2, -std::sqrt(2.0)},
        {Qor::Core::uvNEGATIVE_SQRT_2_PI, -std::sqrt(2 * 3.141592653589793)},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(static_cast<double>(c.value), c.number);
        EXPECT_TRUE(c.value.GetUnits()->IsUnitless());
        EXPECT_EQ(c.value.GetUnits()->GetName(), "");
    }
    // The constants are all unitless, but these two do not share one descriptor.
    EXPECT_NE(Qor::Core::uv1.GetUnits(), Qor::Core::uv2.GetUnits());
}
