// UnitDescriptor.h - the dimensions of a physical unit and the descriptor of a named unit.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace Qor {
namespace Core {

class BinaryInputStream;
class BinaryOutputStream;

// The index of a base dimension.
enum EDimension : std::int32_t {
    eLENGTH = 0,
    eMASS = 1,
    eTIME = 2,
    eCURRENT = 3,
    eTEMPERATURE = 4,
    eAMOUNT = 5,
    eLUMINOUS_INTENSITY = 6,
    eANGLE = 7
};

// The signed 32-bit exponents of the eight base dimensions. Equality and order look at the 32
// bytes of the exponents laid out little-endian, index 0 first: `<` is the unsigned byte-wise
// comparison (so exponent -1 orders after +1). An exponent that does not fit 32 bits, and a
// dimension index outside 0..7, raise InvalidParameter under "Qor.Core.UnitDescriptor".
// A plain value without locks.
class QORCORE_API Dimensions {
public:
    typedef std::map<EDimension, long> ExponentMap;

    explicit Dimensions(long length = 0, long mass = 0, long time = 0, long current = 0, long temperature = 0,
                        long amount = 0, long luminousIntensity = 0, long angle = 0);
    // All exponents 0, then each entry sets the exponent of its key.
    explicit Dimensions(const ExponentMap& exponents);
    Dimensions(const Dimensions& other) = default;
    Dimensions& operator=(const Dimensions& other) = default;

    std::int32_t& operator[](EDimension dimension);
    std::int32_t operator[](EDimension dimension) const;

    bool operator==(const Dimensions& other) const;
    bool operator!=(const Dimensions& other) const { return !(*this == other); }
    bool operator<(const Dimensions& other) const;

    // Add or subtract the other's exponents index by index; a sum beyond 32 bits raises
    // InvalidParameter and leaves this object unchanged.
    const Dimensions& operator*=(const Dimensions& other);
    const Dimensions& operator/=(const Dimensions& other);

    bool IsUnitless() const;
    // Sets exponents[i] for every non-zero exponent; other entries of the map stay.
    void GetExponents(ExponentMap& exponents) const;
    // The size of the binary record: 8 + 4 * (sum of the exponents' magnitudes).
    std::uint32_t GetSerializedSize() const;

private:
    // Adds sign * the other's exponents; refuses a result beyond 32 bits before changing anything.
    void combine(const Dimensions& other, int sign);

    std::int32_t m_Exponents[8];
};

// A named unit: its name, symbol, comparison factor and dimensions. A number v in this unit is
// v / factor in base units of its dimensions; base units have factor 1. Descriptors are shared
// through shared pointers; one that a dictionary holds must not be changed. No locks.
class QORCORE_API UnitDescriptor {
public:
    // Factor 1, unitless.
    explicit UnitDescriptor(const std::string& name = "", const std::string& abbreviation = "");
    // A unit that is dComparisonFactor times `base`: base's dimensions, base's factor divided by
    // dComparisonFactor. A factor of zero raises InvalidParameter "dComparisonFactor" under
    // "Qor.Core.UnitDescriptor"; NaN is accepted.
    UnitDescriptor(const std::string& name, const std::string& abbreviation, double dComparisonFactor,
                   const UnitDescriptor& base);
    UnitDescriptor(const UnitDescriptor& other);
    virtual ~UnitDescriptor();

    // A new descriptor of this object's own kind; AllocationFailed "UnitDescriptor" when memory
    // runs out.
    virtual boost::shared_ptr<UnitDescriptor> MakeCopy() const;
    virtual const std::string& GetName() const;
    virtual void SetName(const std::string& name);
    virtual const std::string& GetAbbreviation() const;
    virtual void SetAbbreviation(const std::string& abbreviation);
    virtual double ConvertToBaseUnits(double value) const;
    virtual double ConvertFromBaseUnits(double value) const;
    virtual bool IsUnitless() const;
    // Copies the four fields; the object keeps its own kind.
    virtual const UnitDescriptor& operator=(const UnitDescriptor& other);
    // Combine factors and dimensions; the names follow: "A * B", "A / B", "1/B" for a unitless
    // left side, the other's name when the left side was unitless, empty when the result is
    // unitless or a side has an empty name.
    virtual const UnitDescriptor& operator*=(const UnitDescriptor& other);
    virtual const UnitDescriptor& operator/=(const UnitDescriptor& other);
    // A plain descriptor copy of this one's fields, combined with the other.
    virtual UnitDescriptor operator*(const UnitDescriptor& other) const;
    virtual UnitDescriptor operator/(const UnitDescriptor& other) const;
    // Names, symbols, factors (exactly) and dimensions equal.
    virtual bool operator==(const UnitDescriptor& other) const;
    virtual bool operator!=(const UnitDescriptor& other) const;
    virtual bool IsDimensionallyEquivalent(const UnitDescriptor& other) const;
    // Whether a number needs converting into `target`: the factors differ.
    virtual bool RequiresConversion(const UnitDescriptor& target) const;

    double GetConversionFactor() const { return m_dComparisonFactor; }
    const Dimensions& GetDimensions() const { return m_Dimensions; }
    // The size of the binary record: both strings with their 4-byte counts, 8 bytes of factor,
    // then the dimensions' record.
    std::uint32_t GetSerializedSize() const;

protected:
    // Sets the exponent of one dimension (the base units and temperature scales are built so).
    void SetExponent(EDimension dimension, std::int32_t exponent) { m_Dimensions[dimension] = exponent; }

private:
    // The record reader and the dictionary's base units set fields directly.
    friend class UnitDescriptorAccess;

    std::string m_Name;
    std::string m_Abbreviation;
    double m_dComparisonFactor;
    Dimensions m_Dimensions;
};

// The binary records, written and read through a data stream over the given stream: the dimensions
// as the count of positive entries, their 32-bit dimension indexes (index i written e times for an
// exponent e, ascending), then the same for the negative exponents; a descriptor as its name and
// symbol (32-bit byte count, then the bytes), the factor's 8 bytes, then its dimensions. All
// little-endian. Reading replaces the object's fields and keeps its kind; the end of the stream
// raises the data stream's XIOEndOfStream, the fields read before it keep their new values. An
// index outside 0..7 raises InvalidParameter "eDimension".
QORCORE_API BinaryOutputStream& operator<<(BinaryOutputStream& stream, const Dimensions& dimensions);
QORCORE_API BinaryOutputStream& operator<<(BinaryOutputStream& stream, const UnitDescriptor& unit);
QORCORE_API BinaryInputStream& operator>>(BinaryInputStream& stream, Dimensions& dimensions);
QORCORE_API BinaryInputStream& operator>>(BinaryInputStream& stream, UnitDescriptor& unit);

} // namespace Core
} // namespace Qor
