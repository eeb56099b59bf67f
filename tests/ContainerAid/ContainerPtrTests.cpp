// ContainerPtrTests.cpp - the owning pointer that hands its object over on copy: every object is
// deleted exactly once, also inside standard containers.
#include "Infrastructure/QorCore/ContainerPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using Qor::Core::container_ptr;
using Qor::Core::container_ptr_ref;

namespace {

// Records its name in the shared list when destroyed.
class Named {
public:
    // The list is held by reference, so it must outlive the object: the destructor still writes to
    // it.
    Named(std::string name, std::vector<std::string>& deleted) : m_name(std::move(name)), m_deleted(deleted) {}
    ~Named() { m_deleted.push_back(m_name); }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    std::vector<std::string>& m_deleted;
};

class ContainerPtr : public ::testing::Test {
protected:
    Named* Make(const std::string& name) { return new Named(name, deleted); }
    // As a fixture member this list outlives the locals of a test body, so pointers destroyed at
    // the end of a test can still record their objects.
    std::vector<std::string> deleted;
};

// The object changes hands twice here, into the parameter and then into the result, since a
// by-value parameter cannot be elided on return.
container_ptr<Named> Pass(container_ptr<Named> pointer) { return pointer; }

TEST_F(ContainerPtr, OwnsItsObjectAndDeletesItOnce)
{
    Named* const object = Make("one");
    {
        const container_ptr<Named> pointer(object);
        EXPECT_EQ(pointer.get(), object);
        EXPECT_EQ(&*pointer, object);
        EXPECT_EQ(pointer->Name(), "one");
    }
    // Comparing the whole list checks the count as well as the name: a leaked object would leave
    // it empty.
    EXPECT_EQ(deleted, std::vector<std::string>{"one"});
}

TEST_F(ContainerPtr, ACopyTakesTheObjectOverAndLeavesTheSourceEmpty)
{
    {
        container_ptr<Named> source(Make("moved"));
        const container_ptr<Named> copy(source);
        EXPECT_EQ(source.get(), nullptr);
        EXPECT_EQ(copy->Name(), "moved");
        const container_ptr<Named> passed = Pass(container_ptr<Named>(Make("temporary")));
        EXPECT_EQ(passed->Name(), "temporary");
        EXPECT_TRUE(deleted.empty());
    }
    // Locals die in reverse order of declaration, so passed deletes "temporary" before copy
    // deletes "moved"; the emptied source adds no entry.
    EXPECT_EQ(deleted, (std::vector<std::string>{"temporary", "moved"}));
}

TEST_F(ContainerPtr, TheTransferHolderPassesOwnershipOrDeletesWhatItStillHolds)
{
    container_ptr<Named> source(Make("carried"));
    // Braces are needed: with parentheses this line would declare a function taking a parameter
    // named source.
    const container_ptr<Named> target{container_ptr_ref<Named>(source)};
    EXPECT_EQ(source.get(), nullptr);
    EXPECT_EQ(target->Name(), "carried");
    {
        container_ptr<Named> dropped(Make("dropped"));
        // No pointer takes the object from the holder, so the holder's own destructor deletes it
        // at the end of the block.
        const container_ptr_ref<Named> holder = dropped;
        EXPECT_EQ(dropped.get(), nullptr);
    }
    EXPECT_EQ(deleted, std::vector<std::string>{"dropped"});
}

TEST_F(ContainerPtr, AssignmentDeletesTheOldObjectAtOnceAndEmptiesTheSource)
{
    container_ptr<Named> target(Make("old"));
    container_ptr<Named> source(Make("new"));
    target = source;
    EXPECT_EQ(deleted, std::vector<std::string>{"old"});
    EXPECT_EQ(source.get(), nullptr);
    EXPECT_EQ(target->Name(), "new");
    // Assigning through this alias is a self-assignment; deleting the held object first would
    // leave target with a dangling pointer.
    container_ptr<Named>& self = target;
    target = self;
    EXPECT_EQ(target->Name(), "new");
    EXPECT_EQ(deleted, std::vector<std::string>{"old"});
}

TEST_F(ContainerPtr, ResetToTheHeldPointerKeepsItAndToNullDeletesIt)
{
    Named* const object = Make("kept");
    container_ptr<Named> pointer(object);
    pointer.reset(object);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(pointer.get(), object);
    pointer.reset(Make("second"));
    EXPECT_EQ(deleted, std::vector<std::string>{"kept"});
    pointer.reset(nullptr);
    EXPECT_EQ(deleted, (std::vector<std::string>{"kept", "second"}));
    EXPECT_EQ(pointer.get(), nullptr);
}

TEST_F(ContainerPtr, ObjectsInAMapAreDeletedOnceHoweverTheyLeaveIt)
{
    // Listed in sorted order, digits before letters, because the deletions are sorted before they
    // are compared.
    const std::vector<std::string> names{"0", "1", "2", "3", "4", "5", "6", "7", "replaced"};
    {
        std::map<int, container_ptr<Named>> map;
        for (int i = 0; i < 8; ++i) {
            map.insert(std::make_pair(i, container_ptr<Named>(Make(names[i]))));
        }
        map[0] = container_ptr<Named>(Make("replaced"));
        map.erase(1);
        map.erase(map.find(2));
        // The range is half open, so it removes 3 and 4. With 1 and 2 already gone, keys 0, 5, 6
        // and 7 remain, which is the size of 4 expected below.
        map.erase(map.find(3), map.find(5));
        // Copying the elements hands their objects to the new map, so clearing the old one must
        // not delete them a second time.
        std::map<int, container_ptr<Named>> copy(map);
        map.clear();
        EXPECT_EQ(copy.size(), 4u);
    }
    std::vector<std::string> sorted = deleted;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, names);
}

} // namespace
