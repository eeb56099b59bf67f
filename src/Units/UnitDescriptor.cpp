// UnitDescriptor.cpp - named units: conversions, combination and the naming of derived units.
#include "Infrastructure/QorCore/UnitDescriptor.h"

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/MemoryBlock.h"

#include <new>

namespace Qor {
namespace Core {

namespace {

// Describes a unit by name, abbreviation, dimensions and a factor that tells how many of the unit
// make one base unit. Converting to base units therefore divides by the factor and converting back
// multiplies. Products and quotients combine the dimensions first, then the factors, and last
// derive a name from whether each side had dimensions. Equality looks at all four fields, while
// the two compatibility tests look at dimensions or factor alone.
const char* const kLogName = "Qor.Core.UnitDescriptor";

// The name of a product or quotient of two dimensioned units: empty when either side is empty.
std::string Joined(const std::string& left, const char* operation, const std::string& right)
{
    return left.empty() || right.empty() ? std::string() : left + operation + right;
}

// "1/" and the name, or empty for an empty name.
std::string Reciprocal(const std::string& name)
{
    return name.empty() ? std::string() : "1/" + name;
}

} // namespace

// With the factor 1.0, values in this unit are already base values.
UnitDescriptor::UnitDescriptor(const std::string& name, const std::string& abbreviation)
    : m_Name(name), m_Abbreviation(abbreviation), m_dComparisonFactor(1.0)
{
}

// dComparisonFactor says how many of `base` make one of this unit, and the division leads chains
// back to the base unit. A minute made from 60 seconds gets 1/60, and an hour made from 60 minutes
// gets (1/60)/60 = 1/3600.
UnitDescriptor::UnitDescriptor(const std::string& name, const std::string& abbreviation, double dComparisonFactor,
                               const UnitDescriptor& base)
    : m_Name(name), m_Abbreviation(abbreviation), m_dComparisonFactor(1.0), m_Dimensions(base.m_Dimensions)
{
    // Zero is refused before the division. If the raise returns, the unit keeps the factor 1.0 and
    // the dimensions already copied from `base`.
    if (dComparisonFactor == 0.0) {
        InvalidParameter("dComparisonFactor", dComparisonFactor).RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        return;
    }
    m_dComparisonFactor = base.m_dComparisonFactor / dComparisonFactor;
}

UnitDescriptor::UnitDescriptor(const UnitDescriptor& other) = default;

UnitDescriptor::~UnitDescriptor() = default;

// Copies as a plain UnitDescriptor. The pointer is empty if allocation fails and the raise
// returns.
boost::shared_ptr<UnitDescriptor> UnitDescriptor::MakeCopy() const
{
    try {
        return boost::shared_ptr<UnitDescriptor>(new UnitDescriptor(*this));
    } catch (const std::bad_alloc&) {
        AllocationFailed("UnitDescriptor").RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        return boost::shared_ptr<UnitDescriptor>();
    }
}

const std::string& UnitDescriptor::GetName() const
{
    return m_Name;
}

void UnitDescriptor::SetName(const std::string& name)
{
    m_Name = name;
}

const std::string& UnitDescriptor::GetAbbreviation() const
{
    return m_Abbreviation;
}

void UnitDescriptor::SetAbbreviation(const std::string& abbreviation)
{
    m_Abbreviation = abbreviation;
}

// For a kilometre with factor 0.001, a value of 5 becomes 5 / 0.001 = 5000 metres.
double UnitDescriptor::ConvertToBaseUnits(double value) const
{
    return value / m_dComparisonFactor;
}

double UnitDescriptor::ConvertFromBaseUnits(double value) const
{
    return value * m_dComparisonFactor;
}

bool UnitDescriptor::IsUnitless() const
{
    return m_Dimensions.IsUnitless();
}

const UnitDescriptor& UnitDescriptor::operator=(const UnitDescriptor& other)
{
    if (this != &other) {
        // A string that already holds the text is left alone.
        if (m_Name != other.m_Name) {
            m_Name = other.m_Name;
        }
        if (m_Abbreviation != other.m_Abbreviation) {
            m_Abbreviation = other.m_Abbreviation;
        }
        m_dComparisonFactor = other.m_dComparisonFactor;
        m_Dimensions = other.m_Dimensions;
    }
    return *this;
}

const UnitDescriptor& UnitDescriptor::operator*=(const UnitDescriptor& other)
{
    // The dimensions first: a refused exponent leaves the descriptor unchanged.
    const bool wasUnitless = m_Dimensions.IsUnitless();
    m_Dimensions *= other.m_Dimensions;
    // Factors multiply as the units do: kilometre times kilometre gets 0.001 * 0.001 = 0.000001,
    // as a square metre is that part of a square kilometre.
    m_dComparisonFactor = other.m_dComparisonFactor * m_dComparisonFactor;
    // When all dimensions cancel, no unit name fits any more. The factor is kept and can still
    // differ from 1.
    if (m_Dimensions.IsUnitless()) {
        m_Name.clear();
        m_Abbreviation.clear();
    } else if (wasUnitless) {
        // A plain number on the left takes over the other unit's name and drops its own. A plain
        // number on the right matches no branch, so the name stays.
        m_Name = other.m_Name;
        m_Abbreviation = other.m_Abbreviation;
    } else if (!other.m_Dimensions.IsUnitless()) {
        m_Name = Joined(m_Name, " * ", other.m_Name);
        m_Abbreviation = Joined(m_Abbreviation, " * ", other.m_Abbreviation);
    }
    return *this;
}

const UnitDescriptor& UnitDescriptor::operator/=(const UnitDescriptor& other)
{
    // Has to be read before the division changes the dimensions, since the naming below depends on
    // the state before it.
    const bool wasUnitless = m_Dimensions.IsUnitless();
    m_Dimensions /= other.m_Dimensions;
    // Kilometre divided by metre leaves 0.001 / 1 = 0.001 without dimensions, so the ratio
    // survives although the name is cleared.
    m_dComparisonFactor = m_dComparisonFactor / other.m_dComparisonFactor;
    if (m_Dimensions.IsUnitless()) {
        m_Name.clear();
        m_Abbreviation.clear();
    } else if (wasUnitless) {
        // A plain number divided by a second is named "1/Second".
        m_Name = Reciprocal(other.m_Name);
        m_Abbreviation = Reciprocal(other.m_Abbreviation);
    } else if (!other.m_Dimensions.IsUnitless()) {
        m_Name = Joined(m_Name, " / ", other.m_Name);
        m_Abbreviation = Joined(m_Abbreviation, " / ", other.m_Abbreviation);
    }
    return *this;
}

// Works on a copy, so both operands stay as they are; operator/ does the same.
UnitDescriptor UnitDescriptor::operator*(const UnitDescriptor& other) const
{
    UnitDescriptor result(*this);
    result.UnitDescriptor::operator*=(other);
    return result;
}

UnitDescriptor UnitDescriptor::operator/(const UnitDescriptor& other) const
{
    UnitDescriptor result(*this);
    result.UnitDescriptor::operator/=(other);
    return result;
}

// Factors are compared exactly, so units of the same size reached through different divisions can
// differ in the last bit. Units that differ only in name are unequal too.
bool UnitDescriptor::operator==(const UnitDescriptor& other) const
{
    return m_Name == other.m_Name && m_Abbreviation == other.m_Abbreviation &&
           m_dComparisonFactor == other.m_dComparisonFactor && m_Dimensions == other.m_Dimensions;
}

bool UnitDescriptor::operator!=(const UnitDescriptor& other) const
{
    return !(*this == other);
}

bool UnitDescriptor::IsDimensionallyEquivalent(const UnitDescriptor& other) const
{
    return m_Dimensions == other.m_Dimensions;
}

// Compares factors only, so test IsDimensionallyEquivalent first: a metre and a second both have
// factor 1.0 and would seem to need no conversion.
bool UnitDescriptor::RequiresConversion(const UnitDescriptor& target) const
{
    return m_dComparisonFactor != target.m_dComparisonFactor;
}

// Each text takes 4 bytes plus its characters, and the factor takes 8. "Meter" and "m" with a
// single exponent of 1 need 9 + 5 + 8 + 12 = 34.
std::uint32_t UnitDescriptor::GetSerializedSize() const
{
    const unsigned long long size =
        (4ULL + m_Name.size()) + (4ULL + m_Abbreviation.size()) + 8ULL + m_Dimensions.GetSerializedSize();
    if (size > 0xFFFFFFFFULL) {
        InvalidParameter("GetSerializedSize", size).RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        return 0;
    }
    return static_cast<std::uint32_t>(size);
}

} // namespace Core
} // namespace Qor
