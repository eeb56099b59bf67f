// UnitDescriptor_Temperature.h - the temperature scales with offsets: Celsius, Fahrenheit, Rankine.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/UnitDescriptor.h"

namespace Qor {
namespace Core {

// A temperature scale converted to and from kelvin by its own formulas: factor 1, exponent 1 at
// eTEMPERATURE. It always asks for conversion and refuses to be the left operand of a
// multiplication or division (XIllegalArithmetic under "Qor.Core.UnitDescriptor_Temperature");
// as the right operand it combines like any unit.
class QORCORE_API UnitDescriptor_Temperature : public UnitDescriptor {
public:
    // "Temperature unit descriptors don't support multiplication" (or "division").
    QOR_ERROR_CLASS(XIllegalArithmetic, LogicError, AlertInfo::eERROR,
                    "Temperature unit descriptors don't support %1%");

    UnitDescriptor_Temperature(const std::string& name, const std::string& abbreviation);
    UnitDescriptor_Temperature(const UnitDescriptor_Temperature& other);
    ~UnitDescriptor_Temperature() override;
    UnitDescriptor_Temperature& operator=(const UnitDescriptor_Temperature& other);
    using UnitDescriptor::operator=;

    boost::shared_ptr<UnitDescriptor> MakeCopy() const override = 0;
    double ConvertToBaseUnits(double value) const override = 0;
    double ConvertFromBaseUnits(double value) const override = 0;

    // Raise XIllegalArithmetic; when the raise returns (while the library unloads) the results
    // are a plain copy of this descriptor and this descriptor unchanged.
    const UnitDescriptor& operator*=(const UnitDescriptor& other) override;
    const UnitDescriptor& operator/=(const UnitDescriptor& other) override;
    UnitDescriptor operator*(const UnitDescriptor& other) const override;
    UnitDescriptor operator/(const UnitDescriptor& other) const override;

    // True whatever the target.
    bool RequiresConversion(const UnitDescriptor& target) const override;
};

// "Celsius", "C": v + 273.15 kelvin.
class QORCORE_API UnitDescriptor_Celsius : public UnitDescriptor_Temperature {
public:
    UnitDescriptor_Celsius();
    UnitDescriptor_Celsius(const UnitDescriptor_Celsius& other);
    ~UnitDescriptor_Celsius() override;
    UnitDescriptor_Celsius& operator=(const UnitDescriptor_Celsius& other);
    using UnitDescriptor_Temperature::operator=;

    // A new default Celsius descriptor, whatever this one's fields; AllocationFailed
    // "UnitDescriptor_Celsius" under "Qor.Core.UnitDescriptor_Celsius" when memory runs out.
    boost::shared_ptr<UnitDescriptor> MakeCopy() const override;
    double ConvertToBaseUnits(double value) const override;
    double ConvertFromBaseUnits(double value) const override;
};

// "Fahrenheit", "F": (v + 459.67) / 1.8 kelvin.
class QORCORE_API UnitDescriptor_Fahrenheit : public UnitDescriptor_Temperature {
public:
    UnitDescriptor_Fahrenheit();
    UnitDescriptor_Fahrenheit(const UnitDescriptor_Fahrenheit& other);
    ~UnitDescriptor_Fahrenheit() override;
    UnitDescriptor_Fahrenheit& operator=(const UnitDescriptor_Fahrenheit& other);
    using UnitDescriptor_Temperature::operator=;

    // A new default Fahrenheit descriptor; AllocationFailed "UnitDescriptor_Fahrenheit".
    boost::shared_ptr<UnitDescriptor> MakeCopy() const override;
    double ConvertToBaseUnits(double value) const override;
    double ConvertFromBaseUnits(double value) const override;
};

// "Rankine", "Rk": v / 1.8 kelvin.
class QORCORE_API UnitDescriptor_Rankine : public UnitDescriptor_Temperature {
public:
    UnitDescriptor_Rankine();
    UnitDescriptor_Rankine(const UnitDescriptor_Rankine& other);
    ~UnitDescriptor_Rankine() override;
    UnitDescriptor_Rankine& operator=(const UnitDescriptor_Rankine& other);
    using UnitDescriptor_Temperature::operator=;

    // A new default Rankine descriptor; AllocationFailed "UnitDescriptor_Rankine".
    boost::shared_ptr<UnitDescriptor> MakeCopy() const override;
    double ConvertToBaseUnits(double value) const override;
    double ConvertFromBaseUnits(double value) const override;
};

} // namespace Core
} // namespace Qor
