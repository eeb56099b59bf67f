// TEST_Callback.cpp - the callback self-test suite, its target classes and functions.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_Callback.h"

#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Platform/LoadOrder.h"

#include <string>

using namespace Qor::Core;

// What the callbacks without an argument or a result leave behind. In the fixtures tier, so that
// it is built after the library's services and outlives the unload handler.
std::string globalResult QOR_INIT(FIXTURES);

// Target for the callbacks with neither argument nor result; with nothing to return or fill in, a
// call can only be observed through globalResult.
class CClass {
public:
    // Appends instead of assigning, so the string records the order of calls as well as the fact
    // of them. The caller has to clear it first.
    void Method() { globalResult += m_name; }

private:
    std::string m_name = "CClass";
};

class CClassArg {
public:
    void Method(std::string* text)
    {
        // A null argument is accepted and leaves no trace of the call.
        if (text != nullptr) {
            *text += m_name;
        }
    }

private:
    std::string m_name = "CClassArg";
};

class CClassRet {
public:
    std::string Method() { return m_name; }

private:
    std::string m_name = "CClassRet";
};

// Reports each call twice, through the argument and through the result, so one target serves
// callbacks that have both.
class CClassRetArg {
public:
    std::string Method(std::string* text)
    {
        if (text != nullptr) {
            *text += m_name;
        }
        // The name is returned even when the argument is null.
        return m_name;
    }

private:
    std::string m_name = "CClassRetArg";
};

void CGlobal() { globalResult += "CGlobal"; }

void CGlobalArg(std::string* text)
{
    if (text != nullptr) {
        *text += "CGlobalArg";
    }
}

std::string CGlobalRet() { return "CGlobalRet"; }

// Free-function counterpart of CClassRetArg::Method, with the same treatment of a null argument.
std::string CGlobalRetArg(std::string* text)
{
    const std::string name = "CGlobalRetArg";
    if (text != nullptr) {
        *text += name;
    }
    return name;
}

namespace {

// Each invokes the member-function callback of a group, then the free-function one, so that the
// class's name comes before the function's.
template <class M, class G> void InvokeBoth(M& method, G& global)
{
    // Both parameters are plain template types, so the same helper takes the concrete callback
    // classes and their abstract bases.
    method.Invoke();
    global.Invoke();
}

// Serves the callbacks with an argument, whether or not they return something. A returned value is
// discarded here, so for those only the text appended through the argument reaches the check.
template <class M, class G> void InvokeBoth(M& method, G& global, std::string* argument)
{
    method.Invoke(argument);
    global.Invoke(argument);
}

template <class M, class G> void AppendResults(M& method, G& global, std::string& result)
{
    // Two separate statements fix the order of the calls; the expected texts depend on the
    // method's name coming first.
    result += method.Invoke();
    result += global.Invoke();
}

} // namespace

TEST_Callback::TEST_Callback() : TestSuite("Callback template & macro Tests"), m_calledArg(0), m_called(false)
{
    typedef TestMethod<TEST_Callback> Method;
    // Non-owning, because the suite holds the tests that hold this pointer; an owning one would
    // end in a second delete of the suite.
    const boost::shared_ptr<TEST_Callback> self(this, NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("Test callback variants", &TEST_Callback::Test_Callbacks, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test callback example with smart pointers", &TEST_Callback::Test_CallbackPtr, self)));
}

// Runs the four callback shapes, with and without argument and result, first as local objects and
// then through base pointers. Each block has its own target and result string, so only the blocks
// that use globalResult need it cleared beforehand.
void TEST_Callback::Test_Callbacks()
{
    // Local objects of the concrete classes, called directly.
    globalResult.clear();
    {
        CClass object;
        // The callback is given the target's address, so the target is declared first and is
        // destroyed after it.
        MethodCallback<CClass> method(&object, &CClass::Method);
        GlobalCallback global(&CGlobal);
        InvokeBoth(method, global);
        // From an empty string the method adds "CClass" and the function then adds "CGlobal";
        // swapped, missing or repeated calls would all give a different text.
        TEST_CHECK((globalResult == "CClassCGlobal"));
    }
    {
        std::string result;
        CClassRet object;
        MethodCallbackRet<CClassRet, std::string> method(&object, &CClassRet::Method);
        GlobalCallbackRet<std::string> global(&CGlobalRet);
        AppendResults(method, global, result);
        TEST_CHECK((result == "CClassRetCGlobalRet"));
    }
    {
        std::string result;
        CClassArg object;
        MethodCallbackArg<CClassArg, std::string*> method(&object, &CClassArg::Method);
        GlobalCallbackArg<std::string*> global(&CGlobalArg);
        InvokeBoth(method, global, &result);
        TEST_CHECK((result == "CClassArgCGlobalArg"));
    }
    {
        std::string result;
        CClassRetArg object;
        MethodCallbackRetArg<CClassRetArg, std::string, std::string*> method(&object, &CClassRetArg::Method);
        GlobalCallbackRetArg<std::string, std::string*> global(&CGlobalRetArg);
        // Picks the overload with an argument, so result is filled by the targets through the
        // pointer and not from what Invoke returns.
        InvokeBoth(method, global, &result);
        TEST_CHECK((result == "CClassRetArgCGlobalRetArg"));
    }

    // Callbacks on the heap, held through their abstract bases and called through Invoke.
    globalResult.clear();
    {
        CClass object;
        // Held as the base type, so Invoke has to reach the member function through the abstract
        // interface, which the local objects above did not need.
        const boost::shared_ptr<Callback> method(new MethodCallback<CClass>(&object, &CClass::Method));
        const boost::shared_ptr<Callback> global(new GlobalCallback(&CGlobal));
        InvokeBoth(*method, *global);
        TEST_CHECK((globalResult == "CClassCGlobal"));
    }
    {
        std::string result;
        CClassRet object;
        const boost::shared_ptr<CallbackRet<std::string>> method(new MethodCallbackRet<CClassRet, std::string>(&object, &CClassRet::Method));
        const boost::shared_ptr<CallbackRet<std::string>> global(new GlobalCallbackRet<std::string>(&CGlobalRet));
        AppendResults(*method, *global, result);
        TEST_CHECK((result == "CClassRetCGlobalRet"));
    }
    {
        std::string result;
        CClassArg object;
        const boost::shared_ptr<CallbackArg<std::string*>> method(new MethodCallbackArg<CClassArg, std::string*>(&object, &CClassArg::Method));
        const boost::shared_ptr<CallbackArg<std::string*>> global(new GlobalCallbackArg<std::string*>(&CGlobalArg));
        InvokeBoth(*method, *global, &result);
        TEST_CHECK((result == "CClassArgCGlobalArg"));
    }
    {
        std::string result;
        CClassRetArg object;
        typedef CallbackRetArg<std::string, std::string*> RetArg;
        const boost::shared_ptr<RetArg> method(new MethodCallbackRetArg<CClassRetArg, std::string, std::string*>(&object, &CClassRetArg::Method));
        const boost::shared_ptr<RetArg> global(new GlobalCallbackRetArg<std::string, std::string*>(&CGlobalRetArg));
        InvokeBoth(*method, *global, &result);
        TEST_CHECK((result == "CClassRetArgCGlobalRetArg"));
    }
}

// Passes a shared_ptr argument through a callback that is itself held by a shared_ptr, once from a
// named pointer and once from a temporary.
void TEST_Callback::Test_CallbackPtr()
{
    typedef MethodCallbackArg<TEST_Callback, const boost::shared_ptr<double>&> OnCallbackMethod;

    // Both fields are reset before each call, so the second check cannot pass on what the first
    // call left behind.
    m_called = false;
    m_calledArg = 0;
    const boost::shared_ptr<OnCallbackMethod> callback(new OnCallbackMethod(this, &TEST_Callback::OnCallback));
    InvokeCallback(callback, 1.414);
    // Exact comparison of doubles is fine here, as the value is only copied on its way and never
    // computed with.
    TEST_CHECK( m_called && (m_calledArg==1.414) );

    m_called = false;
    m_calledArg = 0;
    // No named pointer keeps this callback; the by-value parameter of InvokeCallback owns it until
    // the call is over.
    InvokeCallback(boost::shared_ptr<OnCallbackMethod>(new OnCallbackMethod(this, &TEST_Callback::OnCallback)), 97.2);
    TEST_CHECK( m_called && (m_calledArg==97.2) );
}

// Dereferences without a check, so the pointer must not be null; InvokeCallback always passes a
// freshly allocated double.
void TEST_Callback::OnCallback(const boost::shared_ptr<double>& value)
{
    m_calledArg = *value;
    m_called = true;
}

// Taking the pointer by value converts it to the base type and shares ownership for the length of
// the call. The callback must not be null.
void TEST_Callback::InvokeCallback(boost::shared_ptr<SharedDoubleCallback> callback, double value)
{
    const boost::shared_ptr<double> argument(new double(value));
    // The call is synchronous, so m_called and m_calledArg are set by the time this returns and
    // the caller can check them at once.
    callback->Invoke(argument);
}
