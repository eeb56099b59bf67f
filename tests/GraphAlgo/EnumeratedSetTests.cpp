// EnumeratedSetTests.cpp - numbering values in order of first addition, lookups, and copies that
// stand on their own.
#include "Infrastructure/QorCore/EnumeratedSet.h"
#include "TestSupport/ExpectRaised.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Qor::Core;
using Qor::Core::GraphAlgo::EnumeratedSet;

namespace {

// Checks a set that gives each new value the next number from 0 and finds it again by value or by
// number. The tests cover adding and looking up, a number past the end, clearing and copying.
// Copies are checked after their source was cleared, refilled and destroyed, so storage shared
// with it would show.
TEST(EnumeratedSet, NumbersValuesInTheOrderFirstAdded)
{
    EnumeratedSet<std::string> set;
    EXPECT_EQ(set.GetItemCount(), 0u);
    std::size_t number = 8157292;
    // A failed lookup must leave the caller's number as it was; the unlikely start value makes a
    // stray write visible.
    EXPECT_FALSE(set.LookupNoAdd("absent", number));
    EXPECT_EQ(number, 8157292u);
    EXPECT_EQ(set["zebra"], 0u);
    EXPECT_EQ(set.LookupOrAdd("apple"), 1u);
    EXPECT_EQ(set.LookupOrAdd("zebra"), 0u);
    EXPECT_EQ(set.GetItemCount(), 2u);
    EXPECT_TRUE(set.LookupNoAdd("apple", number));
    EXPECT_EQ(number, 1u);
    EXPECT_TRUE(set.IsItem("zebra"));
    EXPECT_FALSE(set.IsItem("absent"));
    EXPECT_EQ(set.LookupByInt(0), "zebra");
    EXPECT_EQ(set.LookupByInt(1), "apple");
}

TEST(EnumeratedSet, ANumberPastTheEndRaisesIndexOutOfBounds)
{
    EnumeratedSet<std::string> set;
    set.LookupOrAdd("a");
    set.LookupOrAdd("b");
    // The two values hold numbers 0 and 1, so 2 is the first number out of range.
    const auto error = TestSupport::ExpectRaised<IndexOutOfBounds>([&] { set.LookupByInt(2); });
    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->what(), "Out of bounds index of 2 for EnumeratedSet with size of 2");
}

TEST(EnumeratedSet, ClearStartsTheNumberingAgain)
{
    EnumeratedSet<int> set;
    set.LookupOrAdd(5);
    set.LookupOrAdd(6);
    set.Clear();
    EXPECT_EQ(set.GetItemCount(), 0u);
    EXPECT_FALSE(set.IsItem(5));
    // 6 had number 1 before Clear(); now it is the first value added and gets 0.
    EXPECT_EQ(set.LookupOrAdd(6), 0u);
}

TEST(EnumeratedSet, CopiesAndAssignmentsOutliveTheirSource)
{
    auto source = std::make_unique<EnumeratedSet<std::string>>();
    for (const char* value : {"delta", "alpha", "charlie", "bravo"}) {
        source->LookupOrAdd(value);
    }
    const EnumeratedSet<std::string> copy(*source);
    EnumeratedSet<std::string> assigned;
    // The assignment must drop this value, not merge it with the source's four.
    assigned.LookupOrAdd("replaced");
    assigned = *source;
    source->Clear(); // the freed entries are likely reused for the new values
    for (const char* value : {"whiskey", "xray", "yankee", "zulu"}) {
        source->LookupOrAdd(value);
    }
    // The cast gives both pointers the same type, without which the braced list has no deducible
    // element type.
    for (const EnumeratedSet<std::string>* set : {&copy, static_cast<const EnumeratedSet<std::string>*>(&assigned)}) {
        ASSERT_EQ(set->GetItemCount(), 4u);
        EXPECT_EQ(set->LookupByInt(0), "delta");
        EXPECT_EQ(set->LookupByInt(1), "alpha");
        EXPECT_EQ(set->LookupByInt(2), "charlie");
        EXPECT_EQ(set->LookupByInt(3), "bravo");
        EXPECT_FALSE(set->IsItem("replaced"));
    }
    source.reset();
    EXPECT_EQ(copy.LookupByInt(3), "bravo");
    EnumeratedSet<std::string>& self = assigned;
    // Self-assignment must not clear the set before copying from it.
    assigned = self;
    EXPECT_EQ(assigned.LookupByInt(3), "bravo");
}

} // namespace
