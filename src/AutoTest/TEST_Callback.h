// TEST_Callback.h - the self-test suite "Callback template & macro Tests" of the callback classes.
#pragma once

#include "Infrastructure/QorCore/Callback.h"
#include "Infrastructure/QorCore/TestSuite.h"

#include <boost/shared_ptr.hpp>

// "Test callback variants": each of the eight callback kinds over a member function and over a
// free function, first as local objects called directly, then on the heap through the virtual
// Invoke, judged by the texts the targets leave. "Test callback example with smart pointers": a
// member callback on the suite itself whose argument is a const reference to a shared pointer.
class QORCORE_INTERNAL TEST_Callback : public Qor::Core::TestSuite {
public:
    TEST_Callback();

private:
    typedef Qor::Core::CallbackArg<const boost::shared_ptr<double>&> SharedDoubleCallback;

    void Test_Callbacks();
    void Test_CallbackPtr();

    // Keeps the value and sets m_called.
    void OnCallback(const boost::shared_ptr<double>& value);
    // Calls the callback with a new shared double holding `value`, then releases the double.
    void InvokeCallback(boost::shared_ptr<SharedDoubleCallback> callback, double value);

    double m_calledArg;
    bool m_called;
};
