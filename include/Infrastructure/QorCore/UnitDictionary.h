// UnitDictionary.h - the registry of named units: by name, by alternate name and by dimensions.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/UnitDescriptor.h"

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor {
namespace Core {

template <class T> class UnitizedValue;

// Finds units by exact name, by alternate name (the symbol, the lower-case name and its plural
// forms, and names given when the unit was added) and by dimensions. Every dictionary holds the
// thirteen base units; by default also the default units of the built-in tables. Names are byte
// strings compared byte by byte (the Latin-1 bytes 0xB5, 0xB1 and 0xB0 stand for the micro, plus-minus
// and degree signs). The dictionary holds shared descriptors that must not be changed.
//
// No lock: lookups of a dictionary nobody changes may run on several threads at once; every
// change needs the caller to exclude all other use.
class QORCORE_API UnitDictionary {
public:
    typedef boost::shared_ptr<UnitDescriptor> UnitPtr;

    // An alternate name of several units, looked up without a differentiator; raised under
    // "Qor.Core.UnitDictionary".
    QOR_ERROR_CLASS(
        XAlternateNameCollision, LogicError, AlertInfo::eERROR,
        "Found multiple units with alternate name of \"%1%\"\nNo UnitDescriptor provided to differentiate them.");

    // The base units, then with the flag the default units of the built-in tables.
    explicit UnitDictionary(bool registerDefaultUnits = true);
    // Copies share the unit objects.
    UnitDictionary(const UnitDictionary& other);
    UnitDictionary& operator=(const UnitDictionary& other);
    virtual ~UnitDictionary();

    // Adds the unit with its automatic alternate names (when both symbol and name are set: the
    // symbol, the lower-case name and, with a suffix, the lower-case and the exact name followed
    // by it), appended to `names`. The alternate names and the dimension entry (one unit per
    // dimensions and factor: the first one added) are made even when a unit of that name is
    // already defined. Returns whether the unit was entered: false for an empty pointer and an
    // existing name.
    bool AddUnit(UnitPtr unit, std::string pluralSuffix = "s",
                 std::vector<std::string> names = std::vector<std::string>());
    // Each name leads to the unit `unitName` (which need not exist); each pair is held once.
    void RegisterAlternateNames(const std::string& unitName, std::vector<std::string> names);
    // The built-in tables without, and with, their further units.
    void RegisterDefaultUnits();
    void RegisterAllKnownUnits();

    // Removes the unit of the descriptor's name, every alternate name leading to that name, and
    // the dimension entry of the descriptor's dimensions and factor (which may be another unit:
    // the one that represents them).
    void RemoveUnit(const UnitDescriptor& unit);
    // As above, with the dimension entry of the unit that had this exact name (none when no
    // unit had it).
    void RemoveUnit(const std::string& unitName);
    // Back to the base units.
    void RemoveAllUnits();

    // The unit of this exact name, else of this alternate name; empty when none, and when the
    // differentiator is given and is not dimensionally equivalent to the unit (the alternate
    // names are not searched once the exact name matched). An alternate name of several units
    // without a differentiator raises XAlternateNameCollision; with one, the first of them in
    // the order of registration that passes it is returned.
    UnitPtr LookupUnit(const std::string& name, UnitPtr differentiator = UnitPtr()) const;
    // A new copy of the registered unit of the same dimensions with the smallest factor not
    // below the descriptor's (NaN counts as above every factor), else of the one with the
    // largest factor; empty when no unit has these dimensions.
    UnitPtr LookupDimensionallyEquivalentUnit(const UnitDescriptor& unit) const;
    // A unit of this exact name is defined, or the name is an alternate name of a defined unit.
    bool IsUnitDefined(const std::string& name) const;
    bool IsUnitDefined(const UnitDescriptor& unit) const;
    // The number of defined units.
    std::size_t GetUnitCount() const { return m_UnitsByName.size(); }

    // The process-wide standard dictionary (base and default units), built once on first use;
    // safe to call from any thread.
    static const UnitDictionary& StandardUnits();

protected:
    // A plain descriptor with factor 1 and exponent 1 at the dimension.
    static UnitPtr createBaseUnit(const std::string& name, const std::string& symbol, EDimension dimension);
    void registerBaseUnits();
    void registerAngularUnits(bool all);
    void registerLengthUnits(bool all);
    void registerMassUnits(bool all);
    void registerTimeUnits(bool all);
    void registerTemperatureUnits(bool all);
    void registerAmountUnits(bool all);
    void registerAreaUnits(bool all);
    void registerVolumeUnits(bool all);
    void registerElectroMagneticUnits(bool all);
    void registerVoltUnits(bool all);
    void registerTheRestOfUnits(bool all);

private:
    struct ByName {
        typedef void is_transparent;
        bool operator()(const UnitPtr& a, const UnitPtr& b) const { return a->GetName() < b->GetName(); }
        bool operator()(const UnitPtr& a, const std::string& b) const { return a->GetName() < b; }
        bool operator()(const std::string& a, const UnitPtr& b) const { return a < b->GetName(); }
    };
    // Ascending factors, NaN after every number: a total order.
    struct ByFactor {
        typedef void is_transparent;
        static bool Less(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }
        bool operator()(const UnitPtr& a, const UnitPtr& b) const
        {
            return Less(a->GetConversionFactor(), b->GetConversionFactor());
        }
        bool operator()(const UnitPtr& a, double b) const { return Less(a->GetConversionFactor(), b); }
        bool operator()(double a, const UnitPtr& b) const { return Less(a, b->GetConversionFactor()); }
    };
    // A cheap hash of the short names units have: eight bytes a step, each step a multiply, the
    // last step over the last eight bytes (or over overlapping pieces of a shorter name). Not
    // noexcept, so that the table keeps each name's hash beside it and compares names only
    // where the hashes match.
    struct NameHashing {
        std::size_t operator()(const std::string& name) const
        {
            const char* const bytes = name.data();
            const std::size_t size = name.size();
            std::uint64_t hash = size * 0x9E3779B97F4A7C15ULL;
            if (size < 8) {
                return static_cast<std::size_t>(mix(hash ^ shortTail(bytes, size)));
            }
            for (std::size_t at = 0; at + 8 < size; at += 8) {
                hash = mix(hash ^ load<std::uint64_t>(bytes + at));
            }
            return static_cast<std::size_t>(mix(hash ^ load<std::uint64_t>(bytes + size - 8)));
        }
        template <class Word> static Word load(const char* bytes)
        {
            Word word;
            std::memcpy(&word, bytes, sizeof word);
            return word;
        }
        static std::uint64_t shortTail(const char* bytes, std::size_t size)
        {
            if (size >= 4) {
                return std::uint64_t{load<std::uint32_t>(bytes)} << 32 | load<std::uint32_t>(bytes + size - 4);
            }
            if (size == 0) {
                return 0;
            }
            const auto byte = [bytes](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(bytes[at])}; };
            return byte(0) << 16 | byte(size / 2) << 8 | byte(size - 1);
        }
        static std::uint64_t mix(std::uint64_t value)
        {
            value *= 0xBF58476D1CE4E5B9ULL;
            return value ^ value >> 31;
        }
    };
    typedef std::set<UnitPtr, ByName> NameIndex;
    // The units of m_UnitsByName again, hashed by name: the exact-name lookup.
    typedef std::unordered_map<std::string, UnitPtr, NameHashing> NameHash;
    typedef std::multimap<std::string, std::string> AlternateNameIndex;
    typedef std::map<Dimensions, std::set<UnitPtr, ByFactor>> DimensionIndex;

    // LookupUnit's search without a copy of the shared pointer: the dictionary's own entry, valid
    // until the dictionary changes, or null; `collision` tells of an alternate name of several
    // units without a differentiator, which raises nothing here.
    const UnitPtr* findUnit(const std::string& name, const UnitPtr& differentiator, bool& collision) const;
    // findUnit's search of the alternate names, for a name that no unit has.
    const UnitPtr* findAlternate(const std::string& name, const UnitPtr& differentiator, bool& collision) const;
    // LookupUnit without a differentiator, as the dictionary's own entry or null.
    const UnitPtr* findEntry(const std::string& name) const;
    // The unit of this exact name, or null.
    const UnitPtr* findByName(const std::string& name) const;
    // Removes the unit of the name and every alternate name leading to it; returns the unit.
    UnitPtr removeNamed(const std::string& unitName);

    // Reads the indexes for the library's checks.
    friend class UnitDictionaryContents;
    // Looks units up by name without copying their pointers.
    template <class T> friend class UnitizedValue;
    void removeDimensionEntry(const Dimensions& dimensions, double factor);

    NameIndex m_UnitsByName;
    NameHash m_UnitsByHash;
    AlternateNameIndex m_AlternateNames;
    DimensionIndex m_UnitsByDimensions;
};

} // namespace Core
} // namespace Qor
