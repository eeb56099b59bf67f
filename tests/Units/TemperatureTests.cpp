// Tests of the temperature scales: their formulas, copies and the refused arithmetic.
#include "Infrastructure/QorCore/UnitDescriptor_Temperature.h"
#include "TestSupport/ExpectRaised.h"
#include "UnitTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using Qor::Core::Dimensions;
using Qor::Core::UnitDescriptor;
using Qor::Core::UnitDescriptor_Celsius;
using Qor::Core::UnitDescriptor_Fahrenheit;
using Qor::Core::UnitDescriptor_Rankine;
using Qor::Core::UnitDescriptor_Temperature;
using namespace UnitTest;

// EXPECT_EQ compares doubles exactly, so these values pin the rounding of each formula. An
// algebraically equal rewrite can still fail here.
TEST(Temperature, FormulasInBothDirections)
{
    const UnitDescriptor_Celsius celsius;
    const UnitDescriptor_Fahrenheit fahrenheit;
    const UnitDescriptor_Rankine rankine;
    EXPECT_EQ(celsius.ConvertToBaseUnits(0), 273.15);
    EXPECT_EQ(celsius.ConvertFromBaseUnits(273.15), 0);
    EXPECT_EQ(celsius.ConvertFromBaseUnits(celsius.ConvertToBaseUnits(5.0)), 5.0);
    EXPECT_EQ(fahrenheit.ConvertToBaseUnits(32), 273.15);
    // Written as an expression because the result, about 212, must carry the same rounding as
    // scaling first and subtracting afterwards.
    EXPECT_EQ(fahrenheit.ConvertFromBaseUnits(373.15), (373.15 * 1.8) - 459.67);
    // The same temperature from two scales: -16.11 + 273.15 and (3 + 459.67) / 1.8 must both land
    // on the identical double.
    EXPECT_EQ(celsius.ConvertToBaseUnits(-16.11111111111111), 257.0388888888889);
    EXPECT_EQ(fahrenheit.ConvertToBaseUnits(3.0), 257.0388888888889);
    EXPECT_EQ(rankine.ConvertToBaseUnits(491.67), 273.15);
    EXPECT_EQ(rankine.ConvertFromBaseUnits(100), 180);
}

TEST(Temperature, ScalesShareTheDimensionOfKelvin)
{
    const Unit kelvin("Kelvin", "K", Dimensions(0, 0, 0, 0, 1));
    const UnitDescriptor_Celsius celsius;
    const UnitDescriptor_Fahrenheit fahrenheit;
    EXPECT_EQ(celsius.GetName(), "Celsius");
    EXPECT_EQ(celsius.GetAbbreviation(), "C");
    EXPECT_EQ(celsius.GetConversionFactor(), 1.0);
    EXPECT_TRUE(celsius.IsDimensionallyEquivalent(kelvin));
    EXPECT_TRUE(celsius.IsDimensionallyEquivalent(fahrenheit));
    EXPECT_FALSE(celsius == fahrenheit);
    // The left operand decides. A scale asks for conversion even against a unit of equal
    // dimensions, while the plain descriptor on the next line doesn't notice the offset of 273.15.
    // Ask the temperature side.
    EXPECT_TRUE(celsius.RequiresConversion(kelvin));
    EXPECT_FALSE(kelvin.RequiresConversion(celsius));
    EXPECT_EQ(UnitDescriptor_Rankine().GetAbbreviation(), "Rk");
}

TEST(Temperature, OnlyALeftTemperatureRefusesArithmetic)
{
    struct Case {
        std::function<void()> work;
        const char* message;
    };
    UnitDescriptor_Celsius celsius;
    UnitDescriptor_Fahrenheit fahrenheit;
    // Each lambda runs later, inside ExpectRaised. The last case goes through a base reference, so
    // it passes only if the operator dispatches on the runtime type, and it shows that even a
    // default-constructed right operand is refused.
    const Case cases[] = {
        {[&] { celsius* Meter(); }, "Temperature unit descriptors don't support multiplication"},
        {[&] { celsius / Second(); }, "Temperature unit descriptors don't support division"},
        {[&] { celsius *= Meter(); }, "Temperature unit descriptors don't support multiplication"},
        {[&] { fahrenheit /= Meter(); }, "Temperature unit descriptors don't support division"},
        {[&] { static_cast<UnitDescriptor&>(celsius) *= UnitDescriptor(); },
         "Temperature unit descriptors don't support multiplication"},
    };
    for (const Case& c : cases) {
        const auto raised = TestSupport::ExpectRaised<UnitDescriptor_Temperature::XIllegalArithmetic>(c.work);
        if (raised) {
            EXPECT_EQ(raised->GetData(Qor::Core::AlertInfo::sMESSAGE), c.message);
            EXPECT_EQ(raised->GetData(Qor::Core::AlertInfo::sLOG_NAME), "Qor.Core.UnitDescriptor_Temperature");
        }
    }
    // A partly applied *= Meter() would show here as a length exponent of 1.
    EXPECT_EQ(celsius.GetDimensions(), Dimensions(0, 0, 0, 0, 1));

    // With the scale on the right, the plain product is allowed: factors multiply to 1.0 and the
    // exponents of length and temperature stand side by side.
    const UnitDescriptor product = Meter() * celsius;
    EXPECT_EQ(product.GetName(), "Meter * Celsius");
    EXPECT_EQ(product.GetAbbreviation(), "m * C");
    EXPECT_EQ(product.GetConversionFactor(), 1.0);
    EXPECT_EQ(product.GetDimensions(), Dimensions(1, 0, 0, 0, 1));
}

TEST(Temperature, CopiesAreFreshScalesOfTheSameKind)
{
    UnitDescriptor_Fahrenheit renamed;
    renamed.SetName("Renamed");
    // MakeCopy yields a fresh scale, so the changed name is lost in the copy.
    const auto copy = renamed.MakeCopy();
    EXPECT_EQ(copy->GetName(), "Fahrenheit");
    EXPECT_EQ(copy->GetAbbreviation(), "F");
    EXPECT_EQ(copy->ConvertToBaseUnits(32), 273.15);
    // The copy is held through a base pointer, so the cast checks its runtime type.
    EXPECT_TRUE(dynamic_cast<UnitDescriptor_Fahrenheit*>(copy.get()) != nullptr);
    EXPECT_TRUE(dynamic_cast<UnitDescriptor_Rankine*>(UnitDescriptor_Rankine().MakeCopy().get()) != nullptr);

    // Assigned through the base, a scale takes the fields and keeps its formulas.
    UnitDescriptor_Celsius celsius;
    const Unit kelvin("Kelvin", "K", Dimensions(0, 0, 0, 0, 1));
    static_cast<UnitDescriptor&>(celsius) = kelvin;
    EXPECT_EQ(celsius.GetName(), "Kelvin");
    EXPECT_EQ(celsius.GetAbbreviation(), "K");
    EXPECT_EQ(celsius.ConvertToBaseUnits(0), 273.15);
    // Even with Kelvin's fields the scale asks for conversion, so the answer depends on its type
    // and not on its stored values.
    EXPECT_TRUE(celsius.RequiresConversion(kelvin));
}
