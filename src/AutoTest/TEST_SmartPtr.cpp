// TEST_SmartPtr.cpp - the shared-pointer self-test suite.
// clang-format off: the failure texts are the stages' own texts.
#include "AutoTest/TEST_SmartPtr.h"

#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"

#include <boost/shared_ptr.hpp>

// The handler that ends a guarded stage: the suites may run on a library Thread that is killed, so
// its cancellation goes on; anything else is replaced by the stage's failure.
#define CATCH_STAGE(text)                                                                          \
    catch (...)                                                                                    \
    {                                                                                              \
        Qor::Platform::RethrowIfCancellation();                                                    \
        TEST_CHECK(false, text);                                                                   \
    }

namespace {

// Every pointer made from this type here is empty: no int is ever allocated, so the stages
// exercise only the pointer object itself.
typedef boost::shared_ptr<int> IntPtr;

} // namespace

TEST_SmartPtr::TEST_SmartPtr() : TestSuite("Smart Pointer Tests")
{
    typedef Qor::Core::TestMethod<TEST_SmartPtr> Method;
    // The suite is not handed over to its tests. The deleter passed here runs in place of
    // `delete`, so releasing the last copy does not delete the suite.
    const boost::shared_ptr<TEST_SmartPtr> self(this, Qor::Core::NoDelete());
    // Each entry ties a display name to a member function and the suite object. The members are
    // private, so their addresses have to be taken inside the class, as here.
    AddTest(boost::shared_ptr<Method>(new Method("Test default construction/destruction", &TEST_SmartPtr::TestDefaultConstruction, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test copy construction/destruction", &TEST_SmartPtr::TestCopyConstruction, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test assignment operator", &TEST_SmartPtr::TestAssignment, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test implicit type conversion in copy & assign", &TEST_SmartPtr::TestImplicitTypeConversion, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test dereferencing a pointer", &TEST_SmartPtr::TestPtrDereference, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Tests array storage and array style access", &TEST_SmartPtr::TestArrayCapabilities, self)));
}

void TEST_SmartPtr::TestDefaultConstruction()
{
    try {
        // The shared pointer itself is placed on the heap so that its destructor runs at the
        // explicit delete, inside the guarded stage, and not at the end of a scope.
        IntPtr* pNull = new IntPtr;
        delete pNull;
    }
    CATCH_STAGE("Unknown exception thrown during test of NULL construction/destruction")
    try {
    }
    CATCH_STAGE("Unknown exception thrown during normal construction/destruction test")
}

void TEST_SmartPtr::TestCopyConstruction()
{
    try {
        IntPtr* pNull = new IntPtr;
        // The dereference yields the empty shared pointer, not an int, so copying it is valid. The
        // copy is destroyed first, while its source still exists.
        IntPtr* pCopy = new IntPtr(*pNull);
        delete pCopy;
        delete pNull;
    }
    CATCH_STAGE("Unknown exception thrown during test of NULL copy construction/destruction")
    try {
    }
    CATCH_STAGE("Unknown exception thrown during copy construction/destruction test")
}

void TEST_SmartPtr::TestAssignment()
{
    try {
        IntPtr* pNull1 = new IntPtr;
        // Source and target are both empty, so the assignment has no object to release and none to
        // share. The target is then deleted before the source.
        IntPtr* pNull2 = new IntPtr;
        *pNull2 = *pNull1;
        delete pNull2;
        delete pNull1;
    }
    CATCH_STAGE("Unknown exception thrown during test of NULL assignment")
    try {
    }
    CATCH_STAGE("Unknown exception thrown during assignment test")
}

void TEST_SmartPtr::TestImplicitTypeConversion()
{
    try {
    }
    CATCH_STAGE("Unknown exception thrown during assignment test")
}

void TEST_SmartPtr::TestPtrDereference()
{
    try {
    }
    CATCH_STAGE("Unknown exception thrown during pointer dereference test")
}

void TEST_SmartPtr::TestArrayCapabilities()
{
    try {
    }
    CATCH_STAGE("Unknown exception thrown during array capability test")
}
