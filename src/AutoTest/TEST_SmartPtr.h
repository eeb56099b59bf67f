// TEST_SmartPtr.h - the self-test suite "Smart Pointer Tests" of boost::shared_ptr.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// Six tests that build, copy, assign and destroy empty shared pointers allocated on the heap, in
// guarded stages: whatever a stage throws becomes a failure with the stage's own text (a thread's
// cancellation goes on). Three tests have no operation and always pass.
class QORCORE_INTERNAL TEST_SmartPtr : public Qor::Core::TestSuite {
public:
    TEST_SmartPtr();

private:
    void TestDefaultConstruction();
    void TestCopyConstruction();
    void TestAssignment();
    void TestImplicitTypeConversion();
    void TestPtrDereference();
    void TestArrayCapabilities();
};
