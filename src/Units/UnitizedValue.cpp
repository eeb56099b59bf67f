// UnitizedValue.cpp - numbers with units: lookups, conversions, comparisons, arithmetic and text.
#include "Infrastructure/QorCore/UnitizedValue.h"

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/MemoryBlock.h"
#include "Platform/LoadOrder.h"
#include "Units/GlobalAllocator.h"

#include <new>
#include <ostream>
#include <sstream>
#include <typeinfo>

namespace Qor {
namespace Core {

namespace {

// Pairs a number with a shared unit descriptor and converts, compares, combines and prints the
// pair. Unit names go through lookup(), which searches up to three dictionaries and raises an
// error on a miss. Conversions check dimensions first, then go through base units. Sums and
// comparisons bring the right operand into the left one's units, while products and quotients work
// out new units and prefer a dictionary entry of the same dimensions. Copies and dictionaries
// share descriptors, so a conversion overwrites one in place only when a single value holds it.
const char* const kLogName = "Qor.Core.UnitizedValue";

// A new unitless descriptor; AllocationFailed "UnitDescriptor" when memory runs out.
boost::shared_ptr<UnitDescriptor> NewUnitless()
{
    try {
        return boost::shared_ptr<UnitDescriptor>(new UnitDescriptor());
    } catch (const std::bad_alloc&) {
        AllocationFailed(std::string("UnitDescriptor")).RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        // If RaiseError returns, the original bad_alloc still goes on to the caller, who therefore
        // never receives an empty pointer.
        throw;
    }
}

} // namespace

const boost::shared_ptr<UnitDictionary>& UnitizedValueBase::GetGlobalDictionary()
{
    // Built by sm_Initializer while the library loads, so it is destroyed after the unload handler.
    static const boost::shared_ptr<UnitDictionary> global = Memory::GlobalAllocator<UnitDictionary>().GetPtr();
    return global;
}

UnitizedValueBase::Initializer::Initializer()
{
    GetGlobalDictionary();
}

const UnitizedValueBase::Initializer UnitizedValueBase::sm_Initializer QOR_INIT(UNITS);

template <class T> UnitizedValue<T>::UnitizedValue(T value)
    : m_Value(value), m_spUnits(NewUnitless()), m_pLocalDictionary(nullptr)
{
}

// The value shares the dictionary's descriptor instead of copying it. If the name is found nowhere
// and the raise in lookup() returns, the value becomes unitless, because other members dereference
// m_spUnits without a null test.
template <class T> UnitizedValue<T>::UnitizedValue(T value, const std::string& unitName)
    : m_Value(value), m_spUnits(found(lookup(unitName, nullptr, nullptr))), m_pLocalDictionary(nullptr)
{
}

// The given dictionary is searched before the global one, for this name only: m_pLocalDictionary
// stays null, so later conversions by name must be passed the dictionary again to search it.
template <class T>
UnitizedValue<T>::UnitizedValue(T value, const std::string& unitName, const UnitDictionary& dictionary)
    : m_Value(value), m_spUnits(found(lookup(unitName, &dictionary, nullptr))), m_pLocalDictionary(nullptr)
{
}

template <class T> UnitizedValue<T>::UnitizedValue(const UnitizedValue& other) = default;

template <class T> UnitizedValue<T>& UnitizedValue<T>::operator=(const UnitizedValue& other)
{
    m_Value = other.m_Value;
    m_spUnits = other.m_spUnits;
    m_pLocalDictionary = other.m_pLocalDictionary;
    return *this;
}

template <class T> UnitizedValue<T>::~UnitizedValue() = default;

template <class T> UnitizedValue<T>& UnitizedValue<T>::Negate()
{
    m_Value = -m_Value;
    return *this;
}

template <class T> const UnitizedValue<T> UnitizedValue<T>::operator-() const
{
    UnitizedValue negated(*this);
    return negated.Negate();
}

template <class T> void UnitizedValue<T>::ConvertTo(const std::string& unitName)
{
    if (const UnitPtr* const target = lookup(unitName, nullptr, m_pLocalDictionary)) {
        ConvertTo(**target);
    }
}

template <class T> void UnitizedValue<T>::ConvertTo(const std::string& unitName, const UnitDictionary& dictionary)
{
    if (const UnitPtr* const target = lookup(unitName, &dictionary, m_pLocalDictionary)) {
        ConvertTo(**target);
    }
}

template <class T> void UnitizedValue<T>::ConvertTo(const UnitPtr& spUnits)
{
    if (!spUnits) {
        InvalidParameter("spUnits", "empty").RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        return;
    }
    ConvertTo(*spUnits);
}

// Converts the number before touching the descriptor, since the old factor is still needed. With
// plain factors 1 and 100, a value of 2 becomes 2 / 1 * 100 = 200. typeid matches exact types, so
// a class derived from UnitDescriptor takes the virtual path. On a dimension mismatch nothing
// changes.
template <class T> void UnitizedValue<T>::ConvertTo(const UnitDescriptor& units)
{
    UnitDescriptor& own = *m_spUnits;
    // Two plain descriptors are checked and converted through their fields: what their virtual
    // members do, without the calls.
    const bool plain = typeid(own) == typeid(UnitDescriptor) && typeid(units) == typeid(UnitDescriptor);
    // The target is not used after a raise: it may be a dictionary's entry that a handler removes.
    if (plain ? own.GetDimensions() != units.GetDimensions() : !own.IsDimensionallyEquivalent(units)) {
        raiseNoConversion(own, units);
        return;
    }
    m_Value = plain ? convertPlain(m_Value, own, units) : convertEquivalent(m_Value, own, units);
    // A plain descriptor of the value's own that no copy shares takes the target's fields in
    // place: the same descriptor a new copy would be, without an allocation per conversion.
    if (plain && m_spUnits.use_count() == 1) {
        own.UnitDescriptor::operator=(units);
        return;
    }
    // A value made by name shares its descriptor with the dictionary, so its first conversion
    // comes here and swaps in a copy, leaving the dictionary's entry untouched.
    if (UnitPtr copy = units.MakeCopy()) {
        m_spUnits = copy;
    }
}

// Different dimensions compare unequal without an error, as the && stops before converted(). The
// match is exact, so rounding in a conversion can separate equal quantities; IsEqual() takes a
// tolerance for that.
template <class T> bool UnitizedValue<T>::operator==(const UnitizedValue& other) const
{
    return hasCompatibleUnits(other) && m_Value == converted(other);
}

template <class T> bool UnitizedValue<T>::operator!=(const UnitizedValue& other) const
{
    return !hasCompatibleUnits(other) || m_Value != converted(other);
}

template <class T> bool UnitizedValue<T>::operator<(const UnitizedValue& other) const
{
    return m_Value < converted(other);
}

template <class T> bool UnitizedValue<T>::operator<=(const UnitizedValue& other) const
{
    return m_Value <= converted(other);
}

template <class T> bool UnitizedValue<T>::operator>(const UnitizedValue& other) const
{
    return m_Value > converted(other);
}

template <class T> bool UnitizedValue<T>::operator>=(const UnitizedValue& other) const
{
    return m_Value >= converted(other);
}

template <class T> bool UnitizedValue<T>::IsEqual(const UnitizedValue& other, T tolerance) const
{
    if (!hasCompatibleUnits(other)) {
        return false;
    }
    const T center = converted(other);
    // Both ends count, and the tolerance is in this value's units: with center 10 and tolerance
    // 0.5, both 9.5 and 10.5 pass. A NaN on either side fails.
    return center - tolerance <= m_Value && m_Value <= center + tolerance;
}

template <class T> UnitizedValue<T>& UnitizedValue<T>::operator+=(const UnitizedValue& other)
{
    m_Value += converted(other);
    return *this;
}

template <class T> UnitizedValue<T>& UnitizedValue<T>::operator-=(const UnitizedValue& other)
{
    m_Value -= converted(other);
    return *this;
}

// A dimensionless unit whose factor is not 1 enters a product as its value in base units, as a
// conversion would give it.
template <class T> UnitizedValue<T>& UnitizedValue<T>::operator*=(const UnitizedValue& other)
{
    if (m_spUnits->IsUnitless()) {
        // The left number is reduced before its descriptor is replaced. With a plain factor of
        // 100, 50 becomes 50 / 100 = 0.5, and times 8 gives 4 in the other operand's units.
        m_Value = other.m_Value * m_spUnits->ConvertToBaseUnits(m_Value);
        m_spUnits = other.m_spUnits;
    } else if (other.m_spUnits->IsUnitless()) {
        m_Value = other.m_spUnits->ConvertToBaseUnits(other.m_Value) * m_Value;
    } else {
        // The raw product is in the combined units. A dictionary unit of the same dimensions may
        // have another factor, so the number is converted before that unit is adopted.
        const UnitDescriptor combined = *m_spUnits * *other.m_spUnits;
        const UnitPtr target = findEquivalentUnits(combined);
        m_Value = convertUnits(other.m_Value * m_Value, combined, *target);
        m_spUnits = target;
    }
    return *this;
}

template <class T> UnitizedValue<T>& UnitizedValue<T>::operator/=(const UnitizedValue& other)
{
    if (other.m_spUnits->IsUnitless()) {
        m_Value = m_Value / other.m_spUnits->ConvertToBaseUnits(other.m_Value);
    } else {
        const UnitDescriptor combined = *m_spUnits / *other.m_spUnits;
        const UnitPtr target = findEquivalentUnits(combined);
        m_Value = convertUnits(m_Value / other.m_Value, combined, *target);
        m_spUnits = target;
    }
    return *this;
}

template <class T> const UnitizedValue<T> UnitizedValue<T>::operator+(const UnitizedValue& other) const
{
    UnitizedValue result(*this);
    return result += other;
}

template <class T> const UnitizedValue<T> UnitizedValue<T>::operator-(const UnitizedValue& other) const
{
    UnitizedValue result(*this);
    return result -= other;
}

template <class T> const UnitizedValue<T> UnitizedValue<T>::operator*(const UnitizedValue& other) const
{
    UnitizedValue result(*this);
    return result *= other;
}

template <class T> const UnitizedValue<T> UnitizedValue<T>::operator/(const UnitizedValue& other) const
{
    UnitizedValue result(*this);
    return result /= other;
}

template <class T> std::string UnitizedValue<T>::ToString() const
{
    std::ostringstream text;
    writeValue(m_Value, *m_spUnits, text);
    return text.str();
}

template <class T> std::string UnitizedValue<T>::ToString(const std::string& unitName) const
{
    return textIn(unitName, nullptr);
}

template <class T>
std::string UnitizedValue<T>::ToString(const std::string& unitName, const UnitDictionary& dictionary) const
{
    return textIn(unitName, &dictionary);
}

// The number is converted for the text only; the value keeps its units. An unknown name gives an
// empty string if the raise returns.
template <class T> std::string UnitizedValue<T>::textIn(const std::string& unitName, const UnitDictionary* first) const
{
    std::ostringstream text;
    if (const UnitPtr* const found = lookup(unitName, first, m_pLocalDictionary)) {
        // Held: a handler of a failed conversion may change the dictionary.
        const UnitPtr target = *found;
        writeValue(convertUnits(m_Value, *m_spUnits, *target), *target, text);
    }
    return text.str();
}

// On a dimension mismatch the input number comes back unchanged if the raise returns, so the
// result alone does not show that a conversion took place.
template <class T> T UnitizedValue<T>::convertUnits(T value, const UnitDescriptor& from, const UnitDescriptor& to) const
{
    if (!from.IsDimensionallyEquivalent(to)) {
        raiseNoConversion(from, to);
        return value;
    }
    return convertEquivalent(value, from, to);
}

template <class T> void UnitizedValue<T>::raiseNoConversion(const UnitDescriptor& from, const UnitDescriptor& to)
{
    XNoUnitConversion(from.GetName(), to.GetName()).RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
}

template <class T> T UnitizedValue<T>::convertEquivalent(T value, const UnitDescriptor& from, const UnitDescriptor& to)
{
    if (from.RequiresConversion(to) || to.RequiresConversion(from)) {
        return to.ConvertFromBaseUnits(from.ConvertToBaseUnits(value));
    }
    // Equal factors: no rounding.
    return value;
}

// The caller must have checked dimensions and exact types. Keep the division before the
// multiplication: value * (toFactor / fromFactor) can round differently from the virtual path.
template <class T> T UnitizedValue<T>::convertPlain(T value, const UnitDescriptor& from, const UnitDescriptor& to)
{
    const double fromFactor = from.GetConversionFactor();
    const double toFactor = to.GetConversionFactor();
    // ConvertFromBaseUnits(ConvertToBaseUnits(value)) of plain descriptors, in the same steps.
    return fromFactor != toFactor ? value / fromFactor * toFactor : value;
}

template <class T> bool UnitizedValue<T>::hasCompatibleUnits(const UnitizedValue& other) const
{
    return m_spUnits->IsDimensionallyEquivalent(*other.m_spUnits);
}

// Matches by dimensions, not by name, global dictionary first. With no match the combined
// descriptor is copied, since the one passed in is a local variable of the calling operator.
template <class T>
typename UnitizedValue<T>::UnitPtr UnitizedValue<T>::findEquivalentUnits(const UnitDescriptor& combined) const
{
    UnitPtr found = GetGlobalDictionary()->LookupDimensionallyEquivalentUnit(combined);
    if (!found && m_pLocalDictionary != nullptr) {
        found = m_pLocalDictionary->LookupDimensionallyEquivalentUnit(combined);
    }
    return found ? found : combined.MakeCopy();
}

template <class T> void UnitizedValue<T>::writeValue(T value, const UnitDescriptor& units, std::ostream& out)
{
    const std::string& symbol = units.GetAbbreviation();
    // A stream's width applies to one output item and then resets, so number and symbol are first
    // joined into one string. At width 10, "2.5 m" then gets five fill characters as a whole.
    if (out.width() != 0 && !symbol.empty()) {
        std::ostringstream whole;
        whole.copyfmt(out);
        // copyfmt() copies the width too; without this reset the call below would recurse without
        // end.
        whole.width(0);
        writeValue(value, units, whole);
        out << whole.str();
        return;
    }
    out << value;
    if (!symbol.empty()) {
        out << ' ' << symbol;
    }
}

// The first match wins, so an entry in first hides a global one of the same name. The result
// points at the dictionary's own entry, so copy it before anything can change the dictionary. It
// is null when the raise for a miss returns.
template <class T> const typename UnitizedValue<T>::UnitPtr*
UnitizedValue<T>::lookup(const std::string& unitName, const UnitDictionary* first, const UnitDictionary* last)
{
    const UnitPtr* found = first != nullptr ? first->findEntry(unitName) : nullptr;
    if (found == nullptr) {
        found = GetGlobalDictionary()->findEntry(unitName);
    }
    if (found == nullptr && last != nullptr) {
        found = last->findEntry(unitName);
    }
    if (found == nullptr) {
        XUnitNotFound(unitName).RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
    }
    return found;
}

template <class T> typename UnitizedValue<T>::UnitPtr UnitizedValue<T>::found(const UnitPtr* unit)
{
    return unit != nullptr ? *unit : NewUnitless();
}

// The member definitions are in this source file, so another T needs its own line here to link.
template class UnitizedValue<double>;

} // namespace Core
} // namespace Qor
