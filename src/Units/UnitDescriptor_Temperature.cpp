// UnitDescriptor_Temperature.cpp - temperature scales: their formulas and the refused arithmetic.
#include "Infrastructure/QorCore/UnitDescriptor_Temperature.h"

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/MemoryBlock.h"

#include <new>

namespace Qor {
namespace Core {

namespace {

// Implements temperature scales whose base unit is the kelvin. Celsius and Fahrenheit have shifted
// zero points that a single factor cannot express, so each scale overrides the two conversions
// with its own formula and leaves the inherited factor at 1.0. Going from one scale to another
// means converting to kelvin with the first and from kelvin with the second. Multiplying or
// dividing by way of a scale is refused through RaiseIllegal.
void RaiseIllegal(const char* operation)
{
    UnitDescriptor_Temperature::XIllegalArithmetic(std::string(operation))
        .RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.UnitDescriptor_Temperature", false);
}

// A new default instance of the scale; AllocationFailed names the class under its own log name.
template <class Scale> boost::shared_ptr<UnitDescriptor> NewScale(const char* className)
{
    try {
        return boost::shared_ptr<UnitDescriptor>(new Scale());
    } catch (const std::bad_alloc&) {
        AllocationFailed(std::string(className))
            .RaiseError(QOR_CODE_CONTEXT(), std::string("Qor.Core.") + className, false);
        return boost::shared_ptr<UnitDescriptor>();
    }
}

} // namespace

// The single temperature exponent makes the scales dimensionally equivalent to one another, so
// values can be converted between them.
UnitDescriptor_Temperature::UnitDescriptor_Temperature(const std::string& name, const std::string& abbreviation)
    : UnitDescriptor(name, abbreviation)
{
    SetExponent(eTEMPERATURE, 1);
}

UnitDescriptor_Temperature::UnitDescriptor_Temperature(const UnitDescriptor_Temperature& other) = default;
UnitDescriptor_Temperature::~UnitDescriptor_Temperature() = default;

UnitDescriptor_Temperature& UnitDescriptor_Temperature::operator=(const UnitDescriptor_Temperature& other)
{
    UnitDescriptor::operator=(other);
    return *this;
}

// The operand is ignored. If the raise returns, the scale is handed back unchanged, and operator/=
// behaves alike.
const UnitDescriptor& UnitDescriptor_Temperature::operator*=(const UnitDescriptor&)
{
    RaiseIllegal("multiplication");
    return *this;
}

const UnitDescriptor& UnitDescriptor_Temperature::operator/=(const UnitDescriptor&)
{
    RaiseIllegal("division");
    return *this;
}

UnitDescriptor UnitDescriptor_Temperature::operator*(const UnitDescriptor&) const
{
    RaiseIllegal("multiplication");
    // The fallback is a plain UnitDescriptor with this scale's name and factor 1.0; it no longer
    // carries the scale's formula.
    return UnitDescriptor(*this);
}

UnitDescriptor UnitDescriptor_Temperature::operator/(const UnitDescriptor&) const
{
    RaiseIllegal("division");
    return UnitDescriptor(*this);
}

// The scales all keep the factor 1.0, so the inherited comparison would find Celsius and
// Fahrenheit equal and their values would go unconverted.
bool UnitDescriptor_Temperature::RequiresConversion(const UnitDescriptor&) const
{
    return true;
}

UnitDescriptor_Celsius::UnitDescriptor_Celsius() : UnitDescriptor_Temperature("Celsius", "C")
{
}
UnitDescriptor_Celsius::UnitDescriptor_Celsius(const UnitDescriptor_Celsius& other) = default;
UnitDescriptor_Celsius::~UnitDescriptor_Celsius() = default;

// Copies the descriptor fields only; the formulas belong to the class and need no copying. The
// other scales assign in the same way.
UnitDescriptor_Celsius& UnitDescriptor_Celsius::operator=(const UnitDescriptor_Celsius& other)
{
    UnitDescriptor::operator=(other);
    return *this;
}

// Creates a new Celsius with its default name and abbreviation. The object must be of this class,
// because a plain UnitDescriptor copy would convert by factor and lose the 273.15 shift.
boost::shared_ptr<UnitDescriptor> UnitDescriptor_Celsius::MakeCopy() const
{
    return NewScale<UnitDescriptor_Celsius>("UnitDescriptor_Celsius");
}

// 25 degrees give 298.15 kelvin.
double UnitDescriptor_Celsius::ConvertToBaseUnits(double value) const
{
    return value + 273.15;
}

double UnitDescriptor_Celsius::ConvertFromBaseUnits(double value) const
{
    return value - 273.15;
}

UnitDescriptor_Fahrenheit::UnitDescriptor_Fahrenheit() : UnitDescriptor_Temperature("Fahrenheit", "F")
{
}
UnitDescriptor_Fahrenheit::UnitDescriptor_Fahrenheit(const UnitDescriptor_Fahrenheit& other) = default;
UnitDescriptor_Fahrenheit::~UnitDescriptor_Fahrenheit() = default;

UnitDescriptor_Fahrenheit& UnitDescriptor_Fahrenheit::operator=(const UnitDescriptor_Fahrenheit& other)
{
    UnitDescriptor::operator=(other);
    return *this;
}

boost::shared_ptr<UnitDescriptor> UnitDescriptor_Fahrenheit::MakeCopy() const
{
    return NewScale<UnitDescriptor_Fahrenheit>("UnitDescriptor_Fahrenheit");
}

// The shift to absolute zero comes first, then the change of degree size: 32 gives 491.67 / 1.8 =
// 273.15 kelvin.
double UnitDescriptor_Fahrenheit::ConvertToBaseUnits(double value) const
{
    return (value + 459.67) / 1.8;
}

// Undoes the steps in reverse order, scaling before shifting: 273.15 * 1.8 - 459.67 = 32.
double UnitDescriptor_Fahrenheit::ConvertFromBaseUnits(double value) const
{
    return value * 1.8 - 459.67;
}

UnitDescriptor_Rankine::UnitDescriptor_Rankine() : UnitDescriptor_Temperature("Rankine", "Rk")
{
}
UnitDescriptor_Rankine::UnitDescriptor_Rankine(const UnitDescriptor_Rankine& other) = default;
UnitDescriptor_Rankine::~UnitDescriptor_Rankine() = default;

UnitDescriptor_Rankine& UnitDescriptor_Rankine::operator=(const UnitDescriptor_Rankine& other)
{
    UnitDescriptor::operator=(other);
    return *this;
}

boost::shared_ptr<UnitDescriptor> UnitDescriptor_Rankine::MakeCopy() const
{
    return NewScale<UnitDescriptor_Rankine>("UnitDescriptor_Rankine");
}

// Rankine starts at absolute zero like kelvin, so no shift is needed: 491.67 / 1.8 = 273.15. The
// 1.8 has to be applied here because the inherited factor is 1.0.
double UnitDescriptor_Rankine::ConvertToBaseUnits(double value) const
{
    return value / 1.8;
}

// 300 kelvin give 540.
double UnitDescriptor_Rankine::ConvertFromBaseUnits(double value) const
{
    return value * 1.8;
}

} // namespace Core
} // namespace Qor
