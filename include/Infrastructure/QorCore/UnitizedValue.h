// UnitizedValue.h - numbers that carry their physical unit, and the global unit dictionary.
#pragma once

// The conversions of spans and the tick size into values are declared with Elapse and Time.
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Time.h"
#include "Infrastructure/QorCore/UnitDescriptor.h"
#include "Infrastructure/QorCore/UnitDictionary.h"

#include <boost/shared_ptr.hpp>

#include <iosfwd>
#include <string>

namespace Qor {
namespace Core {

// The base of every unit-carrying value: the global dictionary that their names are looked up in.
class QORCORE_API UnitizedValueBase {
public:
    // The global dictionary: the base units and the default units of the built-in tables. Built
    // while the library loads, never empty, not changed afterwards, so lookups may run on any
    // thread. It is not StandardUnits().
    static const boost::shared_ptr<UnitDictionary>& GetGlobalDictionary();

    UnitizedValueBase() = default;
    UnitizedValueBase(const UnitizedValueBase&) = default;
    UnitizedValueBase& operator=(const UnitizedValueBase&) { return *this; }

protected:
    // Builds the global dictionary at load.
    class QORCORE_API Initializer {
    public:
        Initializer();
    };
    static const Initializer sm_Initializer;
};

// A number in a unit. Defined for double only (instantiated in the library).
//
// The unit is a shared descriptor, never empty: after construction by name the dictionary's own
// object, after ConvertTo or a multiplication or division that combined units a copy of its own.
// Names are looked up in the global dictionary and, where said, in a given dictionary first and
// in the value's local dictionary last. Unknown names raise XUnitNotFound; units of different
// dimensions meeting in a conversion raise XNoUnitConversion; both under
// "Qor.Core.UnitizedValue". An alternate name of several units raises the dictionary's
// XAlternateNameCollision. A value is used by one thread at a time; copies share the descriptor,
// which is never changed in place.
template <class T> class QORCORE_API UnitizedValue : public UnitizedValueBase {
public:
    QOR_ERROR_CLASS(XUnitNotFound, LogicError, AlertInfo::eERROR, "%1% unit not found in the unit dictionary");
    QOR_ERROR_CLASS(XNoUnitConversion, LogicError, AlertInfo::eERROR,
                    "Illegal unit conversion from \"%1%\" to \"%2%\"");

    typedef boost::shared_ptr<UnitDescriptor> UnitPtr;

    // Unitless, with a descriptor of its own (empty name and symbol, factor 1).
    UnitizedValue(T value = T());
    // The unit from the global dictionary.
    UnitizedValue(T value, const std::string& unitName);
    // The unit from `dictionary`, then the global one; the dictionary serves this lookup only.
    UnitizedValue(T value, const std::string& unitName, const UnitDictionary& dictionary);
    UnitizedValue(const UnitizedValue& other);
    UnitizedValue& operator=(const UnitizedValue& other);
    virtual ~UnitizedValue();

    UnitPtr GetUnits() const { return m_spUnits; }
    // The number in the value's own unit.
    operator T() const { return m_Value; }

    // A dictionary consulted after the global one by the name lookups of ConvertTo and
    // ToString and by the unit search of * and /; the caller keeps it alive while it is set.
    void SetLocalDictionary(const UnitDictionary& dictionary) { m_pLocalDictionary = &dictionary; }

    // Changes the sign in place.
    UnitizedValue& Negate();
    // A copy (sharing the descriptor) with the sign changed.
    const UnitizedValue operator-() const;

    // Converts the number into the target and keeps a copy of its own of the target (MakeCopy);
    // a plain descriptor of its own that no copy of the value shares is overwritten with the
    // target's fields instead.
    // An empty pointer raises InvalidParameter "spUnits".
    void ConvertTo(const std::string& unitName);
    void ConvertTo(const std::string& unitName, const UnitDictionary& dictionary);
    void ConvertTo(const UnitPtr& spUnits);
    void ConvertTo(const UnitDescriptor& units);

    // == is false and != true across dimensions; the orderings raise XNoUnitConversion there.
    // The other value is compared converted into this value's unit.
    bool operator==(const UnitizedValue& other) const;
    bool operator!=(const UnitizedValue& other) const;
    bool operator<(const UnitizedValue& other) const;
    bool operator<=(const UnitizedValue& other) const;
    bool operator>(const UnitizedValue& other) const;
    bool operator>=(const UnitizedValue& other) const;
    // The other, converted into this value's unit, lies within [-tolerance, +tolerance] (in this
    // value's unit) of this number, both ends included; false across dimensions.
    bool IsEqual(const UnitizedValue& other, T tolerance) const;

    // The other converted into this unit; the unit stays.
    UnitizedValue& operator+=(const UnitizedValue& other);
    UnitizedValue& operator-=(const UnitizedValue& other);
    // A unitless side takes the other's unit (a unitless left side shares the other's
    // descriptor) and enters as its number in base units (the number itself for every
    // dimensionless unit of the built-in tables, whose factor is 1). Otherwise the combined unit becomes the dictionary's unit of the same
    // dimensions chosen for its factor (global, then local), else the combined descriptor with
    // its derived name. A temperature on the left of a dimensioned unit raises
    // XIllegalArithmetic.
    UnitizedValue& operator*=(const UnitizedValue& other);
    UnitizedValue& operator/=(const UnitizedValue& other);
    const UnitizedValue operator+(const UnitizedValue& other) const;
    const UnitizedValue operator-(const UnitizedValue& other) const;
    const UnitizedValue operator*(const UnitizedValue& other) const;
    const UnitizedValue operator/(const UnitizedValue& other) const;

    // The number as a default stream writes it, then one space and the symbol ("1 m"); a unit
    // without a symbol prints the number alone.
    std::string ToString() const;
    // The number converted into the named unit, and that unit's symbol; the value is unchanged.
    std::string ToString(const std::string& unitName) const;
    std::string ToString(const std::string& unitName, const UnitDictionary& dictionary) const;
    // Writes ToString's text with the stream's settings; a field width applies to the whole text.
    friend std::ostream& operator<<(std::ostream& out, const UnitizedValue& value)
    {
        writeValue(value.m_Value, *value.m_spUnits, out);
        return out;
    }

private:
    // Raises XNoUnitConversion across dimensions and returns the value unchanged there.
    T convertUnits(T value, const UnitDescriptor& from, const UnitDescriptor& to) const;
    static void raiseNoConversion(const UnitDescriptor& from, const UnitDescriptor& to);
    // The value in `to`, for dimensionally equivalent units.
    static T convertEquivalent(T value, const UnitDescriptor& from, const UnitDescriptor& to);
    // The same for two descriptors of the plain kind, read from their fields.
    static T convertPlain(T value, const UnitDescriptor& from, const UnitDescriptor& to);
    bool hasCompatibleUnits(const UnitizedValue& other) const;
    UnitPtr findEquivalentUnits(const UnitDescriptor& combined) const;
    static void writeValue(T value, const UnitDescriptor& units, std::ostream& out);
    // The number in the named unit (looked up in `first`, the global and the local dictionary).
    std::string textIn(const std::string& unitName, const UnitDictionary* first) const;
    // The unit of the name in `first` (when given), the global dictionary, then `last` (when given):
    // that dictionary's entry, valid until it changes; null after raising XUnitNotFound.
    static const UnitPtr* lookup(const std::string& unitName, const UnitDictionary* first, const UnitDictionary* last);
    // The looked-up unit, or a new unitless one for none.
    static UnitPtr found(const UnitPtr* unit);
    T converted(const UnitizedValue& other) const { return convertUnits(other.m_Value, *other.m_spUnits, *m_spUnits); }

    T m_Value;
    UnitPtr m_spUnits;
    const UnitDictionary* m_pLocalDictionary;
};

// Exported here too: clang gives the members of the explicit instantiation that follows this
// declaration the declaration's visibility, not the template's.
extern template class QORCORE_API UnitizedValue<double>;

// Unitless constants, built while the library loads.
QORCORE_API extern const UnitizedValue<double> uv1;
QORCORE_API extern const UnitizedValue<double> uv2;
QORCORE_API extern const UnitizedValue<double> uvE;
QORCORE_API extern const UnitizedValue<double> uvPI;
QORCORE_API extern const UnitizedValue<double> uv2_PI;
QORCORE_API extern const UnitizedValue<double> uvSQRT_2;
QORCORE_API extern const UnitizedValue<double> uvSQRT_2_PI;
QORCORE_API extern const UnitizedValue<double> uvNEGATIVE_1;
QORCORE_API extern const UnitizedValue<double> uvNEGATIVE_2;
QORCORE_API extern const UnitizedValue<double> uvNEGATIVE_E;
QORCORE_API extern const UnitizedValue<double> uvNEGATIVE_PI;
QORCORE_API extern const UnitizedValue<double> uvNEGATIVE_2_PI;
QORCORE_API extern const UnitizedValue<double> uvNEGATIVE_SQRT_2;
QORCORE_API extern const UnitizedValue<double> uvNEGATIVE_SQRT_2_PI;

} // namespace Core
} // namespace Qor
