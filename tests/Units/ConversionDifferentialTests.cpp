// ConversionDifferentialTests.cpp - conversions by name against the descriptors' own virtual
// members, and name lookups against the dictionary's ordered indexes, over every known unit.
#include "Infrastructure/QorCore/UnitizedValue.h"
#include "TestSupport/ExpectRaised.h"
#include "Units/UnitDictionaryContents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

using Qor::Core::UnitDescriptor;
using Qor::Core::UnitDictionary;
using Qor::Core::UnitDictionaryContents;
typedef Qor::Core::UnitizedValue<double> Value;

namespace {

// The conversion as the descriptors' virtual members give it.
double ThroughMembers(double value, const UnitDescriptor& from, const UnitDescriptor& to)
{
    // Either side may ask for a conversion. If neither does, the value is returned untouched,
    // because a detour through base units could change its last bits.
    if (from.RequiresConversion(to) || to.RequiresConversion(from)) {
        return to.ConvertFromBaseUnits(from.ConvertToBaseUnits(value));
    }
    return value;
}

bool SameBits(double a, double b)
{
    // Comparing with == would accept 0.0 for -0.0 and reject a NaN that was carried through
    // correctly. Comparing bytes does the opposite in both cases.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Dimensionally equivalent to every unit, whatever its dimensions say.
class Lenient : public UnitDescriptor {
public:
    using UnitDescriptor::UnitDescriptor;
    // A value keeps its own copy of its unit, so the copy must be a Lenient again; a plain
    // UnitDescriptor would lose the override below.
    boost::shared_ptr<UnitDescriptor> MakeCopy() const override { return boost::shared_ptr<UnitDescriptor>(new Lenient(*this)); }
    bool IsDimensionallyEquivalent(const UnitDescriptor&) const override { return true; }
};

} // namespace

TEST(ConversionDifferential, EveryPairOfEquivalentUnitsConvertsAsTheirMembersSay)
{
    // A dictionary of the test's own, passed to each call, so the result does not depend on
    // changes other tests make elsewhere.
    UnitDictionary all(false);
    all.RegisterAllKnownUnits();
    const std::vector<UnitDictionary::UnitPtr> units = UnitDictionaryContents::Units(all);
    // Chosen for where shortcuts differ: signed zero, rounding, possible overflow at 1e300, the
    // smallest denormal, and values that are not finite.
    const double values[] = {0.0, -0.0, 1.0, -2.5, 0.1, 1e300, 5e-324, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    int pairs = 0;
    for (const UnitDictionary::UnitPtr& from : units) {
        for (const UnitDictionary::UnitPtr& to : units) {
            if (!from->IsDimensionallyEquivalent(*to)) {
                continue;
            }
            ++pairs;
            for (const double start : values) {
                Value value(start, from->GetName(), all);
                // Twice: first into a copy of its own, then into that copy in place.
                value.ConvertTo(to->GetName(), all);
                const double once = ThroughMembers(start, *from, *to);
                ASSERT_TRUE(SameBits(once, static_cast<double>(value))) << from->GetName() << " -> " << to->GetName();
                // The expected value starts from once, not from start, because a round trip may
                // not restore the original bits.
                value.ConvertTo(from->GetName(), all);
                ASSERT_TRUE(SameBits(ThroughMembers(once, *to, *from), static_cast<double>(value)))
                    << to->GetName() << " -> " << from->GetName();
                // After the way back the value's unit must equal the dictionary's in content and
                // dynamic type, yet be another object. Sharing the object would let an in-place
                // conversion change the dictionary's entry.
                const UnitDictionary::UnitPtr own = value.GetUnits();
                const UnitDescriptor& ownUnit = *own;
                const UnitDescriptor& fromUnit = *from;
                ASSERT_TRUE(ownUnit == fromUnit) << from->GetName();
                ASSERT_NE(own, from) << from->GetName();
                ASSERT_EQ(typeid(ownUnit), typeid(fromUnit)) << from->GetName();
            }
        }
    }
    // Without this, a dictionary that registered nothing would let the loops pass with no
    // comparison made.
    EXPECT_GT(pairs, 1000);
}

TEST(ConversionDifferential, UnitsOfOtherDimensionsRaiseAndLeaveTheValue)
{
    Value value(3, "Meter");
    // Converting once first gives the value a unit of its own and the amount 0.003, so the
    // failures below meet a value already in use.
    value.ConvertTo("Kilometer");
    // Kept only to compare addresses: a failed conversion must leave the very same descriptor in
    // place, not an equal replacement.
    const UnitDescriptor* const own = value.GetUnits().get();
    for (const char* name : {"Second", "Kilogram", "Celsius", "Unitless"}) {
        const auto raised = TestSupport::ExpectRaised<Value::XNoUnitConversion>([&] { value.ConvertTo(name); });
        ASSERT_TRUE(raised.has_value()) << name;
        EXPECT_EQ(0.003, static_cast<double>(value)) << name;
        EXPECT_EQ(own, value.GetUnits().get()) << name;
        EXPECT_EQ("Kilometer", value.GetUnits()->GetName()) << name;
    }
}

// By dimensions, Odd and Second do not match, so the conversion succeeds only if the virtual
// override is called. A shortcut that compared stored dimensions would throw here.
TEST(ConversionDifferential, DescriptorsOfTheirOwnKindAreAskedThroughTheirMembers)
{
    // The value's own unit says it converts to anything: a second is taken by its factor.
    UnitDictionary local(false);
    ASSERT_TRUE(local.AddUnit(UnitDictionary::UnitPtr(new Lenient("Odd", "o"))));
    Value value(2, "Odd", local);
    // Shows that the value's copy kept its class; otherwise the conversion below would prove
    // nothing.
    ASSERT_NE(dynamic_cast<const Lenient*>(value.GetUnits().get()), nullptr);
    value.ConvertTo("Second");
    EXPECT_EQ(2.0, static_cast<double>(value));
    EXPECT_EQ("Second", value.GetUnits()->GetName());
}

TEST(ConversionDifferential, EveryNameIsFoundAsTheOrderedIndexesSay)
{
    UnitDictionary all(false);
    all.RegisterAllKnownUnits();
    // Remove every third unit and add a few, so that the hash index has seen changes.
    const std::vector<UnitDictionary::UnitPtr> before = UnitDictionaryContents::Units(all);
    for (std::size_t i = 0; i < before.size(); i += 3) {
        all.RemoveUnit(before[i]->GetName());
    }
    for (const char* name : {"Furlong", "a", "A name longer than sixteen bytes", "\xB5m\xB1"}) {
        // The result is ignored: a name may already be taken, and the expected answers are read
        // from the dictionary after these changes.
        all.AddUnit(UnitDictionary::UnitPtr(new UnitDescriptor(name, "")));
    }
    std::map<std::string, UnitDictionary::UnitPtr> byName;
    for (const UnitDictionary::UnitPtr& unit : UnitDictionaryContents::Units(all)) {
        byName[unit->GetName()] = unit;
    }
    // One alternate name can belong to several units, so each keeps a list; more than one entry is
    // a collision.
    std::map<std::string, std::vector<std::string>> alternates;
    for (const auto& entry : UnitDictionaryContents::AlternateNames(all)) {
        alternates[entry.first].push_back(entry.second);
    }
    std::vector<std::string> names;
    for (const auto& entry : byName) {
        // Near misses go in beside the true names: Meter also gives Meterx and Me. They are
        // usually absent, but the maps below decide what is expected.
        names.push_back(entry.first);
        names.push_back(entry.first + "x");
        names.push_back(entry.first.substr(0, entry.first.size() / 2));
    }
    for (const auto& entry : alternates) {
        names.push_back(entry.first);
    }
    for (const std::string& name : names) {
        UnitDictionary::UnitPtr expected;
        const auto exact = byName.find(name);
        const auto alternate = alternates.find(name);
        // An exact name wins over an alternate name with the same spelling.
        if (exact != byName.end()) {
            expected = exact->second;
        } else if (alternate != alternates.end()) {
            if (alternate->second.size() > 1) {
                continue; // a collision, raised by the dictionary's own tests
            }
            // The entry may point to a unit that is no longer there, in which case the lookup must
            // come back null.
            const auto named = byName.find(alternate->second.front());
            expected = named != byName.end() ? named->second : UnitDictionary::UnitPtr();
        }
        EXPECT_EQ(expected, all.LookupUnit(name)) << name;
        EXPECT_EQ(expected != nullptr, all.IsUnitDefined(name)) << name;
    }
}
