// ModuleTestSuite.cpp - builds the module test suite from the library's self-test suites.
#include "Infrastructure/QorCore/ModuleTestSuite.h"

#include "AutoTest/TEST_BadPixel.h"
#include "AutoTest/TEST_Callback.h"
#include "AutoTest/TEST_Encryption.h"
#include "AutoTest/TEST_GraphAlgo.h"
#include "AutoTest/TEST_Notifications.h"
#include "AutoTest/TEST_PathName.h"
#include "AutoTest/TEST_PerformanceTimer.h"
#include "AutoTest/TEST_SmartPtr.h"
#include "AutoTest/TEST_StringTools.h"
#include "AutoTest/TEST_UnitDescriptor.h"
#include "AutoTest/TEST_UnitDictionary.h"
#include "AutoTest/TEST_UnitizedValue.h"
#include "AutoTest/TEST_container_ptr.h"
#include "AutoTest/TEST_io.h"
#include "Infrastructure/QorCore/TEST_ErrorHandling.h"
#include "Infrastructure/QorCore/TEST_QorTime.h"

namespace {

// Adds a new suite of the class to the root, which owns it.
template <class Suite>
void Add(Qor::Core::TestSuite& root)
{
    // The shared pointer is built from the concrete Suite pointer, so its deleter destroys a Suite
    // even though the root holds it as a Test.
    root.AddTest(boost::shared_ptr<Qor::Core::Test>(new Suite));
}

} // namespace

// Builds a new tree on each call and keeps no copy, so every caller gets its own suites with their
// own state. Constructing a suite only registers its tests; none of them is invoked here. A
// further suite needs its header included above and one Add line below.
boost::shared_ptr<Qor::Core::TestSuite> GetModuleTestSuite()
{
    // The const covers the pointer and not the suite, which is why Add can still change the root
    // through it.
    const boost::shared_ptr<Qor::Core::TestSuite> root(new Qor::Core::TestSuite("QorCore Tests"));
    Add<TEST_SmartPtr>(*root);
    Add<TEST_BadPixel>(*root);
    Add<TEST_PerformanceTimer>(*root);
    Add<TEST_StringTools>(*root);
    Add<TEST_PathName>(*root);
    Add<TEST_GraphAlgo>(*root);
    Add<TEST_container_ptr>(*root);
    Add<TEST_Notifications>(*root);
    Add<TEST_Encryption>(*root);
    Add<TEST_io>(*root);
    Add<TEST_UnitDescriptor>(*root);
    Add<TEST_UnitDictionary>(*root);
    Add<TEST_UnitizedValue>(*root);
    Add<TEST_ErrorHandling>(*root);
    Add<TEST_Callback>(*root);
    Add<TEST_QorTime>(*root);
    return root;
}
