// TEST_container_ptr.h - the self-test suite "container_ptr Tests" and its destruction watcher.
#pragma once

#include "Infrastructure/QorCore/ContainerPtr.h"
#include "Infrastructure/QorCore/TestSuite.h"

#include <string>

// Records its label in the process-wide set of destroyed labels when it is destroyed, and raises
// the process-wide double-destroy flag when the label is there already. Neither is locked: one
// thread at a time makes and destroys watchers.
class QORCORE_INTERNAL DestructorWatcher {
public:
    explicit DestructorWatcher(const std::string& label);
    ~DestructorWatcher();

    // Whether a label was recorded twice in this process; never cleared once set.
    static bool GetDoubleDestroyFlag();

private:
    std::string m_label;
};

// "Standalone Test" (construction, transfer, reset, assignment and self-assignment of lone
// pointers) and "In Containers Test" (a std::map of pointers: insertion, subscripts, erasure and
// clearing), each judged by the labels of the watchers destroyed after each step. The suite's
// state is process-wide and unguarded: it must not run beside another run of itself.
class QORCORE_INTERNAL TEST_container_ptr : public Qor::Core::TestSuite {
public:
    TEST_container_ptr();

private:
    void TestAlone();
    void TestInContainers();

    // Checks five times that ptr holds exactly p (a null p: that ptr is empty).
    void testValue(DestructorWatcher* p, Qor::Core::container_ptr<DestructorWatcher>& ptr);
};
