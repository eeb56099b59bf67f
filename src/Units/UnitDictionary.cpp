// UnitDictionary.cpp - the three indexes of a unit dictionary, its lookups and the base units.
#include "Infrastructure/QorCore/UnitDictionary.h"

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/MemoryBlock.h"
#include "Units/UnitDescriptorAccess.h"

#include <algorithm>
#include <new>

namespace Qor {
namespace Core {

namespace {

// ASCII letters only, byte by byte.
std::string LowerCase(std::string text)
{
    // A plain range test is used because std::tolower depends on the locale and is undefined for
    // negative char values. Bytes above 127 pass through unchanged.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// The entry of this exact name in a hash index, or null; inlined into the lookups of this file.
template <class NameHash> const UnitDictionary::UnitPtr* FindIn(const NameHash& index, const std::string& name)
{
    const auto found = index.find(name);
    // The pointer refers to the index's own element, so it must not be used once that entry is
    // erased.
    return found == index.end() ? nullptr : &found->second;
}

// Without a differentiator each unit passes; with one, the unit must share its dimensions. The
// unit itself must not be null.
bool Passes(const UnitDictionary::UnitPtr& unit, const UnitDictionary::UnitPtr& differentiator)
{
    return !differentiator || differentiator->IsDimensionallyEquivalent(*unit);
}

} // namespace

UnitDictionary::UnitDictionary(bool registerDefaultUnits)
{
    // The base units come first because the table rows look up names such as "Meter" and "Second"
    // here, and a row whose base is not found is skipped.
    registerBaseUnits();
    if (registerDefaultUnits) {
        RegisterDefaultUnits();
    }
}

UnitDictionary::UnitDictionary(const UnitDictionary& other) = default;
UnitDictionary& UnitDictionary::operator=(const UnitDictionary& other) = default;
UnitDictionary::~UnitDictionary() = default;

// Returns false for a null unit or when the name is already taken; the unit held before then
// stays. The derived names are added to those given: "Meter" with symbol "m" and suffix "s" also
// gets "m", "meter", "meters" and "Meters".
bool UnitDictionary::AddUnit(UnitPtr unit, std::string pluralSuffix, std::vector<std::string> names)
{
    if (!unit) {
        return false;
    }
    const std::string& name = unit->GetName();
    const std::string& symbol = unit->GetAbbreviation();
    // A unit without a symbol gets no derived names, so "Unitless" does not answer to "unitless".
    if (!symbol.empty() && !name.empty()) {
        const std::string lower = LowerCase(name);
        names.push_back(symbol);
        names.push_back(lower);
        if (!pluralSuffix.empty()) {
            names.push_back(lower + pluralSuffix);
            names.push_back(name + pluralSuffix);
        }
    }
    // Done before the name check, so the alternate names of a refused unit still lead to the unit
    // that holds the name.
    RegisterAlternateNames(name, std::move(names));
    m_UnitsByDimensions[unit->GetDimensions()].insert(unit);
    if (!m_UnitsByName.insert(unit).second) {
        return false;
    }
    // Reached only for a name new to m_UnitsByName, which keeps the hash index and the ordered
    // index on the same set of units.
    m_UnitsByHash.emplace(name, unit);
    return true;
}

// Entries hold the unit's name, not the unit, so the unit need not exist yet; the name is resolved
// at lookup.
void UnitDictionary::RegisterAlternateNames(const std::string& unitName, std::vector<std::string> names)
{
    if (unitName.empty()) {
        return;
    }
    for (std::string& alternate : names) {
        const auto range = m_AlternateNames.equal_range(alternate);
        // The same pair stored twice would look like two candidates to findAlternate and be
        // reported as a collision. "Mile per Hour", for one, lists "miles per hour" twice.
        const bool held =
            std::any_of(range.first, range.second, [&](const auto& entry) { return entry.second == unitName; });
        if (!held) {
            // Equal keys keep their order of insertion: a new one goes after the others.
            m_AlternateNames.emplace_hint(range.second, std::move(alternate), unitName);
        }
    }
}

void UnitDictionary::RegisterDefaultUnits()
{
    // The order matters: the volt table needs "Volt" from the electromagnetic table, and the last
    // table builds on lengths, times, currents and volts.
    registerAngularUnits(false);
    registerLengthUnits(false);
    registerMassUnits(false);
    registerTimeUnits(false);
    registerTemperatureUnits(false);
    registerAmountUnits(false);
    registerAreaUnits(false);
    registerVolumeUnits(false);
    registerElectroMagneticUnits(false);
    registerVoltUnits(false);
    registerTheRestOfUnits(false);
}

// Runs the tables in the same order with their further rows. On a dictionary that has the defaults
// already, AddUnit refuses the names still held.
void UnitDictionary::RegisterAllKnownUnits()
{
    registerAngularUnits(true);
    registerLengthUnits(true);
    registerMassUnits(true);
    registerTimeUnits(true);
    registerTemperatureUnits(true);
    registerAmountUnits(true);
    registerAreaUnits(true);
    registerVolumeUnits(true);
    registerElectroMagneticUnits(true);
    registerVoltUnits(true);
    registerTheRestOfUnits(true);
}

void UnitDictionary::RemoveUnit(const UnitDescriptor& unit)
{
    // Copied first: the descriptor may be the dictionary's own object.
    const Dimensions dimensions = unit.GetDimensions();
    const double factor = unit.GetConversionFactor();
    // Passed as a copy because removeNamed goes on comparing with the name after it has erased the
    // unit.
    removeNamed(std::string(unit.GetName()));
    removeDimensionEntry(dimensions, factor);
}

void UnitDictionary::RemoveUnit(const std::string& unitName)
{
    // The dimensions come from the unit taken out, so an unknown name leaves the dimension index
    // alone, though alternate names pointing to it are still erased.
    if (const UnitPtr removed = removeNamed(unitName)) {
        removeDimensionEntry(removed->GetDimensions(), removed->GetConversionFactor());
    }
}

void UnitDictionary::RemoveAllUnits()
{
    m_UnitsByName.clear();
    m_UnitsByHash.clear();
    m_AlternateNames.clear();
    m_UnitsByDimensions.clear();
    // Tables registered later need the base units, so a cleared dictionary gets them back at once.
    registerBaseUnits();
}

// An exact name wins over alternate names, and an unknown name gives an empty pointer.
UnitDictionary::UnitPtr UnitDictionary::LookupUnit(const std::string& name, UnitPtr differentiator) const
{
    bool collision = false;
    const UnitPtr* const unit = findUnit(name, differentiator, collision);
    // findUnit gives null along with a collision, so an empty pointer is returned if the raise
    // returns.
    if (collision) {
        XAlternateNameCollision(name).RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.UnitDictionary", false);
    }
    return unit != nullptr ? *unit : UnitPtr();
}

UnitDictionary::UnitPtr UnitDictionary::LookupDimensionallyEquivalentUnit(const UnitDescriptor& unit) const
{
    const auto found = m_UnitsByDimensions.find(unit.GetDimensions());
    if (found == m_UnitsByDimensions.end() || found->second.empty()) {
        return UnitPtr();
    }
    // The first unit whose factor is not below the given one is taken. Past the largest factor the
    // last unit serves: among the default lengths, 5000 gives the Mile with 1609.344.
    auto candidate = found->second.lower_bound(unit.GetConversionFactor());
    if (candidate == found->second.end()) {
        candidate = std::prev(found->second.end());
    }
    // The caller gets a copy, so changing it does not disturb the index, which is ordered by
    // factor.
    return (*candidate)->MakeCopy();
}

bool UnitDictionary::IsUnitDefined(const std::string& name) const
{
    return IsUnitDefined(UnitDescriptor(name));
}

// Looks at the name alone, not at the factor or dimensions. A shared alternate name raises no
// collision here: it counts as defined when at least one of its units is.
bool UnitDictionary::IsUnitDefined(const UnitDescriptor& unit) const
{
    const std::string& name = unit.GetName();
    if (findByName(name) != nullptr) {
        return true;
    }
    const auto range = m_AlternateNames.equal_range(name);
    return std::any_of(range.first, range.second,
                       [&](const auto& entry) { return findByName(entry.second) != nullptr; });
}

const UnitDictionary& UnitDictionary::StandardUnits()
{
    // Built once, under the runtime's guard of function-local statics.
    static const UnitDictionary standard(true);
    return standard;
}

UnitDictionary::UnitPtr UnitDictionary::createBaseUnit(const std::string& name, const std::string& symbol,
                                                       EDimension dimension)
{
    try {
        UnitPtr unit(new UnitDescriptor(name, symbol));
        // One exponent is set to 1, which makes the unit the base of that dimension.
        UnitDescriptorAccess::DimensionsOf(*unit)[dimension] = 1;
        return unit;
    } catch (const std::bad_alloc&) {
        AllocationFailed(std::string("UnitDescriptor"))
            .RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.UnitDictionary", false);
        // AddUnit refuses null, so registration goes on with the next base unit if the raise
        // returns.
        return UnitPtr();
    }
}

void UnitDictionary::registerBaseUnits()
{
    AddUnit(UnitPtr(new UnitDescriptor("", "")), "s");
    AddUnit(UnitPtr(new UnitDescriptor("Unitless", "")), "s");
    AddUnit(createBaseUnit("Arb", "Arb", eLENGTH), "s");
    AddUnit(createBaseUnit("Meter", "m", eLENGTH), "s");
    AddUnit(createBaseUnit("Meter Approx", "m\xB1", eLENGTH), "s");
    AddUnit(createBaseUnit("Kilogram", "kg", eMASS), "s");
    AddUnit(createBaseUnit("Second", "s", eTIME), "s");
    // A second symbol for the same unit needs an entry with a name of its own; the empty suffix
    // keeps plurals of "Second (2)" from being made.
    AddUnit(createBaseUnit("Second (2)", "sec.", eTIME), "");
    AddUnit(createBaseUnit("Ampere", "A", eCURRENT), "s");
    AddUnit(createBaseUnit("Kelvin", "K", eTEMPERATURE), "");
    AddUnit(createBaseUnit("Mole", "mol", eAMOUNT), "s");
    AddUnit(createBaseUnit("Candela", "cd", eLUMINOUS_INTENSITY), "s");
    AddUnit(createBaseUnit("Radian", "rad", eANGLE), "s");
    RegisterAlternateNames("Second", {"sec"});
    RegisterAlternateNames("Ampere", {"Amp", "amp", "Amps", "amps"});
    RegisterAlternateNames("Radian", {"rads"});
}

const UnitDictionary::UnitPtr* UnitDictionary::findUnit(const std::string& name, const UnitPtr& differentiator,
                                                        bool& collision) const
{
    collision = false;
    if (const UnitPtr* const unit = findByName(name)) {
        // An exact name settles the search: if its dimensions do not fit, alternate names are not
        // tried.
        return Passes(*unit, differentiator) ? unit : nullptr;
    }
    return findAlternate(name, differentiator, collision);
}

const UnitDictionary::UnitPtr* UnitDictionary::findAlternate(const std::string& name, const UnitPtr& differentiator,
                                                             bool& collision) const
{
    const auto range = m_AlternateNames.equal_range(name);
    if (range.first == range.second) {
        return nullptr;
    }
    // "m" belongs to both Meter and Minute once the time table has run, so alone it is a
    // collision. With a time unit as differentiator the loop below passes over Meter and returns
    // Minute.
    if (std::next(range.first) != range.second && !differentiator) {
        collision = true;
        return nullptr;
    }
    for (auto entry = range.first; entry != range.second; ++entry) {
        const UnitPtr* const unit = findByName(entry->second);
        // An alternate name may outlive or precede its unit; such an entry is passed over.
        if (unit != nullptr && Passes(*unit, differentiator)) {
            return unit;
        }
    }
    return nullptr;
}

// Gives the address of the index's entry, for callers that need no differentiator.
const UnitDictionary::UnitPtr* UnitDictionary::findEntry(const std::string& name) const
{
    if (const UnitPtr* const unit = FindIn(m_UnitsByHash, name)) {
        return unit;
    }
    bool collision = false;
    const UnitPtr* const unit = findAlternate(name, UnitPtr(), collision);
    if (collision) {
        // Raised by LookupUnit, as every collision is.
        LookupUnit(name);
    }
    return unit;
}

const UnitDictionary::UnitPtr* UnitDictionary::findByName(const std::string& name) const
{
    return FindIn(m_UnitsByHash, name);
}

UnitDictionary::UnitPtr UnitDictionary::removeNamed(const std::string& unitName)
{
    UnitPtr removed;
    const auto named = m_UnitsByName.find(unitName);
    if (named != m_UnitsByName.end()) {
        // Taken before the erase, so that the caller can still read the unit's dimensions and
        // factor.
        removed = *named;
        m_UnitsByName.erase(named);
        m_UnitsByHash.erase(unitName);
    }
    // The map is keyed by alternate name, so finding those of one unit takes a full pass. It also
    // runs when no unit of that name was held.
    for (auto entry = m_AlternateNames.begin(); entry != m_AlternateNames.end();) {
        entry = entry->second == unitName ? m_AlternateNames.erase(entry) : std::next(entry);
    }
    return removed;
}

void UnitDictionary::removeDimensionEntry(const Dimensions& dimensions, double factor)
{
    const auto found = m_UnitsByDimensions.find(dimensions);
    if (found == m_UnitsByDimensions.end()) {
        return;
    }
    const auto unit = found->second.find(factor);
    if (unit != found->second.end()) {
        found->second.erase(unit);
    }
    // Dropping an emptied group keeps the index free of dimensions without units.
    if (found->second.empty()) {
        m_UnitsByDimensions.erase(found);
    }
}

} // namespace Core
} // namespace Qor
