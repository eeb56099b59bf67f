// TEST_container_ptr.cpp - the container-pointer self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_container_ptr.h"

#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Platform/LoadOrder.h"

#include <cstddef>
#include <map>
#include <set>

using Qor::Core::container_ptr;
using Qor::Core::container_ptr_ref;

// The labels of the watchers destroyed since a test last emptied it. In the fixtures tier, so
// that it is built after the library's services and outlives the unload handler.
std::set<std::string> destSet QOR_INIT(FIXTURES);

namespace {

// The pointer under test has one owner at a time: copying or assigning it hands the watcher over
// and leaves the source empty. The tests prove this by watching destruction, since each watcher
// records its label when it dies. A lost owner shows as a missing label, an early delete as a
// label too soon, and a second delete as a repeated label.
typedef container_ptr<DestructorWatcher> WatcherPtr;

// Stays set once raised, and emptying destSet does not reset it, so one double destruction also
// fails the later checks of the flag in both tests.
bool g_doubleDestroyed = false;

} // namespace

// The find check on a label: its text spells the label where the expression names it.
#define CHECK_FOUND(label) TEST_CHECK(destSet.find(label) != destSet.end() && *destSet.find(label) == label, "destSet.find( " #label " ) != destSet.end() && *destSet.find( " #label " ) == " #label)

// The checks after a watcher's end: its label is recorded, no label twice, `count` labels in all.
#define CHECK_DESTROYED(label, count)                                                              \
    do {                                                                                           \
        CHECK_FOUND(label);                                                                        \
        TEST_CHECK(!DestructorWatcher::GetDoubleDestroyFlag(), "!DestructorWatcher::GetDoubleDestroyFlag()"); \
        TEST_CHECK(destSet.size() == count, "destSet.size() == " #count);                          \
    } while (false)

// The label is the watcher's identity in the record. Two watchers with the same label that die
// between two clearings of destSet would count as one destroyed twice.
DestructorWatcher::DestructorWatcher(const std::string& label) : m_label(label) {}

DestructorWatcher::~DestructorWatcher()
{
    // The insertion reports false when the label is already present. The destructor just raises
    // the flag, and the tests check it afterwards.
    if (!destSet.insert(m_label).second) {
        g_doubleDestroyed = true;
    }
}

bool DestructorWatcher::GetDoubleDestroyFlag() { return g_doubleDestroyed; }

TEST_container_ptr::TEST_container_ptr() : TestSuite("container_ptr Tests")
{
    typedef Qor::Core::TestMethod<TEST_container_ptr> Method;
    // A non-owning pointer to the suite itself, so that releasing the test methods does not delete
    // it.
    const boost::shared_ptr<TEST_container_ptr> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("Standalone Test", &TEST_container_ptr::TestAlone, self)));
    AddTest(boost::shared_ptr<Method>(new Method("In Containers Test", &TEST_container_ptr::TestInContainers, self)));
}

// Takes the pointer by reference, because a by-value parameter would take the watcher over and
// destroy it on return. The accessors are read several times to show that reading does not give up
// ownership.
void TEST_container_ptr::testValue(DestructorWatcher* p, container_ptr<DestructorWatcher>& ptr)
{
    for (int pass = 0; pass < 5; ++pass) {
        TEST_CHECK( ptr.get() == p );
        // A null pointer is checked through get and the arrow operator, but it must not be
        // dereferenced.
        if (p != nullptr) {
            TEST_CHECK( &(ptr.operator*()) == p );
        }
        TEST_CHECK( ptr.operator->() == p );
    }
}

void TEST_container_ptr::TestAlone()
{
    // The record is shared by both tests, so it is emptied before labels are counted. The first
    // three blocks do not clear it in between, hence their counts of 1, 2 and 3.
    destSet.clear();
    {
        // The raw address is kept for comparison only, and the smart pointer does the deleting.
        DestructorWatcher* watcher = new DestructorWatcher("Basic1");
        WatcherPtr P(watcher);
        TEST_CHECK( destSet.empty() );
        testValue(watcher, P);
    }
    CHECK_DESTROYED("Basic1", 1);
    {
        DestructorWatcher* watcher = new DestructorWatcher("Basic2");
        WatcherPtr first(watcher);
        // Ownership passes to Q, which is destroyed first at the end of the block. The emptied
        // pointer must then delete nothing, or the double-destroy flag would be raised.
        WatcherPtr Q(first);
        testValue(watcher, Q);
    }
    CHECK_DESTROYED("Basic2", 2);
    {
        DestructorWatcher* watcher = new DestructorWatcher("Plain3");
        WatcherPtr P(watcher);
        testValue(watcher, P);
    }
    CHECK_DESTROYED("Plain3", 3);

    destSet.clear();
    {
        DestructorWatcher* watcher = new DestructorWatcher("test");
        WatcherPtr P(watcher);
        testValue(watcher, P);
    }
    CHECK_DESTROYED("test", 1);
    TEST_CHECK( !DestructorWatcher::GetDoubleDestroyFlag() );
    TEST_CHECK( destSet.size() == 1 );

    // Reset to another object.
    destSet.clear();
    {
        DestructorWatcher* one = new DestructorWatcher("1");
        WatcherPtr P(one);
        testValue(one, P);
        DestructorWatcher* two = new DestructorWatcher("2");
        P.reset(two);
        // Checked inside the block: reset must destroy the old watcher at once and not when the
        // pointer itself ends.
        CHECK_DESTROYED("1", 1);
        testValue(two, P);
    }
    CHECK_DESTROYED("2", 2);

    // Reset to the object held.
    destSet.clear();
    {
        DestructorWatcher* one = new DestructorWatcher("1");
        WatcherPtr P(one);
        testValue(one, P);
        // Resetting to the address already held must not delete it, or the pointer would be left
        // dangling. The record is checked before the watcher is used again.
        P.reset(one);
        TEST_CHECK( destSet.empty() );
        testValue(one, P);
        DestructorWatcher* two = new DestructorWatcher("2");
        P.reset(two);
        // Shows that the pointer still owned "1" after the reset to itself, as replacing it now
        // destroys it.
        CHECK_DESTROYED("1", 1);
        testValue(two, P);
    }
    CHECK_DESTROYED("2", 2);

    // Reset to null.
    destSet.clear();
    {
        DestructorWatcher* one = new DestructorWatcher("1");
        WatcherPtr P(one);
        testValue(one, P);
        P.reset(nullptr);
        CHECK_DESTROYED("1", 1);
    }
    // The pointer has gone out of scope while empty, so the count must still be 1.
    TEST_CHECK( !DestructorWatcher::GetDoubleDestroyFlag() );
    TEST_CHECK( destSet.size() == 1 );

    // An object still held is not destroyed.
    destSet.clear();
    {
        DestructorWatcher* watcher = new DestructorWatcher("Alive");
        WatcherPtr P(watcher);
        testValue(watcher, P);
        TEST_CHECK( destSet.find( "Alive" ) == destSet.end() );
        TEST_CHECK( !DestructorWatcher::GetDoubleDestroyFlag() );
        TEST_CHECK( destSet.size() == 0 );
    }
    CHECK_DESTROYED("Alive", 1);

    // Assignment into an empty pointer.
    destSet.clear();
    {
        WatcherPtr E;
        DestructorWatcher* watcher = new DestructorWatcher("Moved");
        WatcherPtr F(watcher);
        testValue(nullptr, E);
        testValue(watcher, F);
        // Nothing was held on the left, so nothing may be destroyed. At the end of the block both
        // pointers die, but the label may be recorded just once.
        E = F;
        TEST_CHECK( destSet.empty() );
        testValue(watcher, E);
    }
    CHECK_DESTROYED("Moved", 1);

    // Assignment over a held object.
    destSet.clear();
    {
        DestructorWatcher* target = new DestructorWatcher("Target");
        WatcherPtr A(target);
        DestructorWatcher* source = new DestructorWatcher("Source");
        WatcherPtr B(source);
        testValue(target, A);
        testValue(source, B);
        A = B;
        // The watcher held on the left dies during the assignment, while the one taken over stays
        // alive until the block ends.
        CHECK_DESTROYED("Target", 1);
        testValue(source, A);
    }
    CHECK_DESTROYED("Source", 2);

    // Self-assignment, through a reference so that it is not written as x = x.
    destSet.clear();
    {
        DestructorWatcher* watcher = new DestructorWatcher("Self");
        WatcherPtr P(watcher);
        testValue(watcher, P);
        const WatcherPtr& same = P;
        // An assignment that deleted its old object before looking at the source would destroy the
        // watcher here and keep a dead address.
        P = same;
        TEST_CHECK( destSet.empty() );
        testValue(watcher, P);
    }
    CHECK_DESTROYED("Self", 1);
}

void TEST_container_ptr::TestInContainers()
{
    // Holds the labels expected so far and grows in step with the map operations. Comparing whole
    // sets catches a watcher destroyed too early as well as one not destroyed at all.
    std::set<std::string> trackSet;
    destSet.clear();

    const int keys[] = {1, 2, 3, 4, 5, 23, 24, 25, 26};
    const std::size_t count = sizeof keys / sizeof keys[0];
    // Used for address comparisons. The entries own the watchers, so an address is stale once its
    // entry has been erased or overwritten.
    DestructorWatcher* watchers[count];
    for (std::size_t k = 0; k < count; ++k) {
        watchers[k] = new DestructorWatcher(std::to_string(keys[k]));
    }
    {
        // The map lives in an inner block so that its own destructor runs before the last
        // comparison.
        typedef std::map<int, WatcherPtr> Map;
        Map M;
        // Pairs, for 2 and 4 from a pointer that took its watcher over from another.
        for (std::size_t k = 0; k < 5; ++k) {
            WatcherPtr first(watchers[k]);
            if (keys[k] % 2 == 0) {
                WatcherPtr second(first);
                // The watcher moves from the named pointer into the pair and on into the map's
                // node. The emptied locals die at the end of each pass and must record nothing.
                M.insert(Map::value_type(keys[k], second));
            } else {
                M.insert(Map::value_type(keys[k], first));
            }
        }
        // Entries made by the subscript, for 24 and 26 assigned a pointer that took its watcher over.
        for (std::size_t k = 5; k < count; ++k) {
            WatcherPtr first(watchers[k]);
            if (keys[k] % 2 == 0) {
                WatcherPtr second(first);
                // The subscript first creates an empty entry, and the assignment then takes the
                // watcher over into it.
                M[keys[k]] = second;
            } else {
                M[keys[k]] = first;
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            // Each key is present by now, so the subscript finds the existing entry and adds none.
            testValue(watchers[k], M[keys[k]]);
        }
        for (std::size_t k = 0; k < count; ++k) {
            testValue(watchers[k], M.find(keys[k])->second);
        }
        // Both sets are empty at this point, so none of the hand-overs destroyed a watcher.
        TEST_CHECK( destSet == trackSet );

        // Overwriting an entry destroys the watcher it held, so "5" and then "23" are recorded
        // while their keys stay in the map.
        M[5] = WatcherPtr(new DestructorWatcher("5new"));
        {
            WatcherPtr first(new DestructorWatcher("23new"));
            WatcherPtr second(first);
            M[23] = second;
        }
        trackSet.insert("5");
        trackSet.insert("23");
        TEST_CHECK( !DestructorWatcher::GetDoubleDestroyFlag() );
        TEST_CHECK( destSet == trackSet );

        M.erase(1);
        // Key 23 holds the replacement by now, hence the expected label "23new".
        M.erase(23);
        trackSet.insert("1");
        trackSet.insert("23new");
        TEST_CHECK( destSet == trackSet );
        TEST_CHECK( !DestructorWatcher::GetDoubleDestroyFlag() );

        // Erasing by iterator needs a key that is present, since erasing the end iterator is
        // undefined.
        M.erase(M.find(2));
        M.erase(M.find(24));
        trackSet.insert("2");
        trackSet.insert("24");
        TEST_CHECK( destSet == trackSet );
        TEST_CHECK( !DestructorWatcher::GetDoubleDestroyFlag() );

        // The range excludes its end: 3 and 4 go, and the entry for 5 stays until the map is
        // cleared.
        M.erase(M.find(3), M.find(5));
        trackSet.insert("3");
        trackSet.insert("4");
        TEST_CHECK( destSet == trackSet );
        TEST_CHECK( !DestructorWatcher::GetDoubleDestroyFlag() );

        // What remains is 5, 25 and 26, and the first of these holds "5new".
        M.clear();
        trackSet.insert("5new");
        trackSet.insert("25");
        trackSet.insert("26");
        TEST_CHECK( destSet == trackSet );

        // The cleared map is filled again, this time from temporaries, and these entries are left
        // for the map's destructor.
        M[100] = WatcherPtr(new DestructorWatcher("100"));
        M[101] = WatcherPtr(new DestructorWatcher("101"));
        {
            // A temporary hands "110" to a transfer object, a pointer is built from that and a
            // named one from the pointer; each is left empty.
            container_ptr_ref<DestructorWatcher> transfer = WatcherPtr(new DestructorWatcher("110"));
            WatcherPtr built(transfer);
            WatcherPtr named(built);
            M[110] = named;
        }
        TEST_CHECK( !DestructorWatcher::GetDoubleDestroyFlag() );
    }
    // Recorded when the block closed, which brings the set to 14 labels: nine original watchers,
    // two replacements and these three.
    trackSet.insert("100");
    trackSet.insert("101");
    trackSet.insert("110");
    TEST_CHECK( destSet == trackSet );
    TEST_CHECK( !DestructorWatcher::GetDoubleDestroyFlag() );
}
