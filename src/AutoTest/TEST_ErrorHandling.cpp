// TEST_ErrorHandling.cpp - the error-handling self-test suite, its error and warning classes and probes.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "Infrastructure/QorCore/TEST_ErrorHandling.h"

#include "AutoTest/TestErrorRecursion.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

// The checks spell these names unqualified.
using Qor::Core::AlertInfo;
using Qor::Core::AlertManager;
using Qor::Core::CodeContext;
using Qor::Core::Error;

namespace {

// The log name of every alert the suite raises itself.
constexpr char kLogName[] = "Qor.Core.Tests.ErrorHandling";

// The message template of FullWarning and TestCriticalError: its eight arguments in order, the
// two unsigned ones in lower-case hexadecimal.
constexpr char kFullMessage[] = "%1%,%2%,%3$x,%4%,%5$x,%6%,%7%,%8%";

} // namespace

// The suite's error and warning classes. They live in the global namespace, since the tests read
// their readable type names back ("class BasicWarning"); their names must be unique in the library.

QOR_WARNING_CLASS(BasicWarning, "Basic Warning");

// A warning whose message is formatted from eight arguments of eight types. Building one caps the
// broadcasts of FullWarning at 25 once the alert manager holds a record of the class (an existing
// record's limit is replaced; none is created).
class QORCORE_API FullWarning : public BasicWarning {
public:
    FullWarning(char c, short s, unsigned short us, int i, unsigned int ui, float f, double d, const std::string& text);

protected:
    // For derived classes: the base's warning, and no limit.
    FullWarning() = default;
};

// Built on FullWarning's parameterless constructor, so it sets no limit.
class QORCORE_API DerivedWarningFromParameterizedBase : public FullWarning {
public:
    DerivedWarningFromParameterizedBase()
    {
        ComposeMessage(eWARNING, "Test derivation from base warning defined by QOR warning creation macros that takes constructor parameters.");
    }
};

QOR_ERROR_CLASS(BasicError, Qor::Core::LogicError, AlertInfo::eERROR, "Basic Error");
QOR_ERROR_CLASS(BasicCriticalError, BasicError, AlertInfo::eCRITICAL, "Critical Error");
QOR_ERROR_CLASS(TestCriticalError, BasicError, AlertInfo::eCRITICAL, kFullMessage);

// A logic error with no message of its own, whose only constructors serve derived classes.
class QORCORE_API TestParameterizedBase : public Qor::Core::LogicError {
public:
    TestParameterizedBase(const TestParameterizedBase& other) = default;
    TestParameterizedBase& operator=(const TestParameterizedBase& other) = default;

    boost::shared_ptr<Error> Clone() override { return CloneAs(*this); }
    void Throw() override { throw TestParameterizedBase(*this); }

protected:
    explicit TestParameterizedBase(BaseConstruction tag) : LogicError(tag)
    {
        AppendInheritance(Qor::Core::RawTypeName(typeid(TestParameterizedBase)));
    }
    TestParameterizedBase(const Qor::Core::FieldMap& data, const ContextStack& callStack, const ContextStack& unwindStack)
        : LogicError(data, callStack, unwindStack)
    {
    }
};

QOR_ERROR_CLASS(TestDerivedFromParameterizedBase, TestParameterizedBase, AlertInfo::eERROR,
                "Test derivation from base error defined by QOR error creation macros that takes a constructor parameter.");
QOR_ERROR_CLASS(TestHardwareError, Qor::Core::HardwareError, AlertInfo::eERROR, "Basic Message");
QOR_ERROR_CLASS(TestIOError, Qor::Core::IOError, AlertInfo::eERROR, "Basic Message");
QOR_ERROR_CLASS(TestOSError, Qor::Core::OSError, AlertInfo::eERROR, "Basic Message");
QOR_ERROR_CLASS(SliceTestLogicError, Qor::Core::LogicError, AlertInfo::eERROR, "Basic Message");
QOR_ERROR_CLASS(SliceTestIOError, Qor::Core::IOError, AlertInfo::eERROR, "Basic Message");
QOR_ERROR_CLASS(SliceTestHardwareError, Qor::Core::HardwareError, AlertInfo::eERROR, "Basic Message");
QOR_ERROR_CLASS(SliceTestOSError, Qor::Core::OSError, AlertInfo::eERROR, "Basic Message");

// Two classes built directly on Error, which the error-class macro cannot take as a base.
class QORCORE_API SliceTestCriticalError : public Error {
public:
    SliceTestCriticalError() : Error(eERROR) { ConstructMessage<SliceTestCriticalError>(eCRITICAL, "Basic Message"); }
    SliceTestCriticalError(const SliceTestCriticalError& other) = default;

    boost::shared_ptr<Error> Clone() override { return CloneAs(*this); }
    void Throw() override { throw SliceTestCriticalError(*this); }
};

class QORCORE_API SliceTestUserError : public Error {
public:
    SliceTestUserError() : Error(eERROR) { ConstructMessage<SliceTestUserError>(eERROR, "Basic Message"); }
    SliceTestUserError(const SliceTestUserError& other) = default;

    boost::shared_ptr<Error> Clone() override { return CloneAs(*this); }
    void Throw() override { throw SliceTestUserError(*this); }
};

FullWarning::FullWarning(char c, short s, unsigned short us, int i, unsigned int ui, float f, double d, const std::string& text)
{
    try {
        SetSeverity(eWARNING);
        SetData(sMESSAGE, (boost::format(kFullMessage) % c % s % us % i % ui % f % d % text).str());
        if (AlertManager* manager = AlertManager::Instance()) {
            manager->SetMaxWarnings<FullWarning>(25, false);
        }
    } catch (...) {
        Qor::Platform::RethrowIfCancellation();
        ReportConstructionFailure();
    }
}

// The probes. They take no lock: the manager calls them on the thread that raises, which in the
// suite is the thread that reads them.

// Counts the notifications that pass its filters and keeps the message of the latest of each kind.
class TestAlertListener : public Qor::Core::AlertListener {
public:
    TestAlertListener() = default;
    ~TestAlertListener() override = default;

    int GetNumRaisedErrorNotifications() const { return m_iRaisedErrors; }
    int GetNumHandledErrorNotifications() const { return m_iHandledErrors; }
    int GetNumRaisedWarningNotifications() const { return m_iRaisedWarnings; }
    const std::string& GetRaisedErrorMessage() const { return m_sRaisedErrorMessage; }
    const std::string& GetHandledErrorMessage() const { return m_sHandledErrorMessage; }
    const std::string& GetRaisedWarningMessage() const { return m_sRaisedWarningMessage; }

    void ErrorRaised(Error& error) override
    {
        ++m_iRaisedErrors;
        m_sRaisedErrorMessage = error.GetData(AlertInfo::sMESSAGE);
    }
    void ErrorHandled(Error& error) override
    {
        ++m_iHandledErrors;
        m_sHandledErrorMessage = error.GetData(AlertInfo::sMESSAGE);
    }
    void WarningRaised(Qor::Core::Warning& warning) override
    {
        ++m_iRaisedWarnings;
        m_sRaisedWarningMessage = warning.GetData(AlertInfo::sMESSAGE);
    }

private:
    std::int32_t m_iRaisedErrors = 0;
    std::int32_t m_iHandledErrors = 0;
    std::int32_t m_iRaisedWarnings = 0;
    std::string m_sRaisedErrorMessage;
    std::string m_sHandledErrorMessage;
    std::string m_sRaisedWarningMessage;
};

// An error handler with a settable answer that records what the manager told it.
class TestHandler : public Qor::Core::ErrorHandler {
public:
    bool HandlerWasCalled() const { return m_bHandlerWasCalled; }
    bool HandledByPriorCalled() const { return m_bHandledByPriorCalled; }
    bool HandledByLatterCalled() const { return m_bHandledByLatterCalled; }
    const std::string& GetErrorMessage() const { return m_sErrorMessage; }

    void SetReturnValue(bool bReturnValue) { m_bReturnValue = bReturnValue; }
    // Clears the flags and the message; the answer stays.
    void Reset()
    {
        m_bHandlerWasCalled = false;
        m_bHandledByLatterCalled = false;
        m_bHandledByPriorCalled = false;
        m_sErrorMessage.clear();
    }

    bool Handle(Error& error) override
    {
        m_bHandlerWasCalled = true;
        m_sErrorMessage = error.GetData(AlertInfo::sMESSAGE);
        return m_bReturnValue;
    }
    void HandledByPrior(Error&) override { m_bHandledByPriorCalled = true; }
    void HandledByLatter(Error&) override { m_bHandledByLatterCalled = true; }

private:
    bool m_bReturnValue = true;
    bool m_bHandlerWasCalled = false;
    bool m_bHandledByLatterCalled = false;
    bool m_bHandledByPriorCalled = false;
    std::string m_sErrorMessage;
};

// The forwarding raisers and the helpers of the tests. They are static functions of the global
// namespace, since the tests read the function names of their code contexts back.

// Inside a handler: adds `context` to the Error being handled and rethrows that very object, or
// raises what is not an Error as a StdException (from its what() text) or as an UnknownError
// without a message, at `context` with an empty log name.
static void ForwardCurrentException(const CodeContext& context)
{
    try {
        throw;
    } catch (Error& error) {
        error.PushContext(context);
        error.Rethrow();
    } catch (const std::exception& exception) {
        Qor::Core::StdException(exception.what()).RaiseError(context, "", false);
    } catch (...) {
        Qor::Platform::RethrowIfCancellation();
        Qor::Core::UnknownError("").RaiseError(context, "", false);
    }
}

// Calls itself down to depth 0, which raises a BasicError; every level forwards what passes it.
static void BasicErrorForwarding(int iDepth)
{
    try {
        if (iDepth != 0) {
            BasicErrorForwarding(iDepth - 1);
        } else {
            BasicError().RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        }
    } catch (...) {
        Qor::Platform::RethrowIfCancellation();
        ForwardCurrentException(QOR_CODE_CONTEXT());
    }
}

// The same; every level's context also carries the variables "p_iDepth" and "osTest" and the
// context item "ExtraInfo".
static void ExtraErrorForwarding(int p_iDepth)
{
    std::ostringstream osTest;
    osTest << "Test String";
    try {
        if (p_iDepth != 0) {
            ExtraErrorForwarding(p_iDepth - 1);
        } else {
            BasicError().RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        }
    } catch (...) {
        Qor::Platform::RethrowIfCancellation();
        CodeContext context = QOR_CODE_CONTEXT();
        context.SetVariable("p_iDepth", p_iDepth);
        context.SetVariable("osTest", osTest.str());
        context.SetContextInfo("ExtraInfo", "TestExtraInfo");
        ForwardCurrentException(context);
    }
}

// The leaf and extension of this source, which every context of the forwarding raisers names.
static std::string OwnLeafAndExt() { return Qor::Core::PathName(__FILE__, Qor::Core::PathName::NT).GetLeafAndExt(); }

static void CheckOwnSource(const CodeContext& context)
{
    const Qor::Core::PathName path(context.Get(CodeContext::sFILE), Qor::Core::PathName::NT);
    TEST_CHECK(path.GetLeafAndExt() == OwnLeafAndExt(), "path.GetLeafAndExt() == \"TEST_ErrorHandling\"");
}

// The unwind stack of an error forwarded from the depth iDepth: the raise and iDepth + 1 levels.
static AlertInfo::ContextStackPtr CheckedUnwindStack(Error& error, int iDepth)
{
    const AlertInfo::ContextStackPtr spUnwindStack = error.GetUnwindStack();
    TEST_CHECK((bool)spUnwindStack);
    TEST_CHECK((int)spUnwindStack->size() == iDepth + 2);
    return spUnwindStack;
}

// One trial of the cloning test: the clone of a new C, raised through a pointer to Error, must be
// thrown as a C; anything else fails with "false" at `context`.
template <class C> static void RaiseCloneOf(boost::shared_ptr<Error>& pError, const CodeContext& context)
{
    C error;
    pError = error.Clone();
    try {
        pError->RaiseError(context, kLogName, false);
    } catch (C&) {
    } catch (...) {
        Qor::Platform::RethrowIfCancellation();
        Qor::Core::RaiseTestFailure(context, "false");
    }
}

// Raises a new BasicCriticalError to be handled in place at `context`; when it is thrown as a
// Caught instead, fails there with `text`.
template <class Caught> static void RaiseHandledInPlace(const CodeContext& context, const char* text)
{
    try {
        BasicCriticalError().RaiseError(context, kLogName, true);
    } catch (Caught&) {
        Qor::Core::RaiseTestFailure(context, text);
    }
}

// The handler was asked to take a BasicCriticalError and kept its message; the texts name the
// handler as the argument spells it.
#define CHECK_ASKED_ABOUT_CRITICAL_ERROR(spHandler)                                                \
    do {                                                                                           \
        TEST_CHECK(spHandler->HandlerWasCalled());                                                 \
        TEST_CHECK(spHandler->GetErrorMessage() == BasicCriticalError().GetData( AlertInfo::sMESSAGE )); \
    } while (false)

// Two passes, each ending in its own handler: the warning, then the critical error (first pass) or
// a BasicError forwarded through two levels (second pass).
static void RaiseNotificationSequence(BasicWarning& warning, BasicCriticalError& criticalError)
{
    for (int i = 0; i < 2; ++i) {
        try {
            warning.RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
            if (i == 0) {
                criticalError.RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
            } else {
                BasicErrorForwarding(2);
            }
            TEST_CHECK(false, "Error not thrown!");
        } catch (BasicError&) {
        }
    }
}

// After the notification sequence: the listener heard the critical error alone.
static void CheckOnlyTheCriticalErrorWasHeard(const TestAlertListener& listener, const BasicCriticalError& criticalError)
{
    TEST_CHECK(listener.GetNumRaisedErrorNotifications() == 1);
    TEST_CHECK(listener.GetNumHandledErrorNotifications() == 1);
    TEST_CHECK(listener.GetNumRaisedWarningNotifications() == 0);
    TEST_CHECK(listener.GetRaisedErrorMessage() == criticalError.GetData( AlertInfo::sMESSAGE ));
    TEST_CHECK(listener.GetHandledErrorMessage() == criticalError.GetData( AlertInfo::sMESSAGE ));
}

// A registered listener with the default filters hears a raise, its handling and a warning, and
// nothing once it is removed.
static void TestDefaultFiltering()
{
    TestAlertListener listener;
    AlertManager::Instance()->AddAlertListener(listener);
    std::string sTestMessage;
    try {
        BasicErrorForwarding(2);
        TEST_CHECK(false, "Error not thrown from BasicErrorForwarding");
    } catch (BasicError& error) {
        TEST_CHECK(listener.IsInterestedIn( error ));
        TEST_CHECK(listener.GetNumRaisedErrorNotifications() == 1);
        TEST_CHECK(listener.GetNumHandledErrorNotifications() == 0);
        sTestMessage = error.GetData(AlertInfo::sMESSAGE);
        TEST_CHECK(listener.GetRaisedErrorMessage() == sTestMessage);
    }
    TEST_CHECK(listener.GetNumRaisedErrorNotifications() == 1);
    TEST_CHECK(listener.GetNumHandledErrorNotifications() == 1);
    TEST_CHECK(listener.GetRaisedErrorMessage() == sTestMessage);
    TEST_CHECK(listener.GetHandledErrorMessage() == sTestMessage);

    BasicWarning warning;
    TEST_CHECK(listener.IsInterestedIn( warning ));
    TEST_CHECK(listener.GetNumRaisedWarningNotifications() == 0);
    warning.RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
    TEST_CHECK(listener.GetNumRaisedWarningNotifications() == 1);
    TEST_CHECK(listener.GetRaisedWarningMessage() == warning.GetData( AlertInfo::sMESSAGE ));

    AlertManager::Instance()->RemoveAlertListener(listener);
    try {
        warning.RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
        BasicErrorForwarding(2);
        TEST_CHECK(false, "Error not thrown from BasicErrorForwarding");
    } catch (BasicError&) {
    }
    TEST_CHECK(listener.GetNumRaisedErrorNotifications() == 1);
    TEST_CHECK(listener.GetNumHandledErrorNotifications() == 1);
    TEST_CHECK(listener.GetNumRaisedWarningNotifications() == 1);
}

// The severity mask selects by the severity's bit; with mask 4 only the critical error is heard.
// The listener leaves the manager when it is destroyed.
static void TestSeverityFiltering()
{
    TestAlertListener listener;
    BasicWarning warning;
    BasicError error;
    BasicCriticalError criticalError;
    TEST_CHECK(listener.IsInterestedIn( warning ));
    TEST_CHECK(listener.IsInterestedIn( error ));
    TEST_CHECK(listener.IsInterestedIn( criticalError ));
    listener.SetSeverityMask(6);
    TEST_CHECK(!listener.IsInterestedIn( warning ));
    TEST_CHECK(listener.IsInterestedIn( error ));
    TEST_CHECK(listener.IsInterestedIn( criticalError ));
    listener.SetSeverityMask(1);
    TEST_CHECK(listener.IsInterestedIn( warning ));
    TEST_CHECK(!listener.IsInterestedIn( error ));
    TEST_CHECK(!listener.IsInterestedIn( criticalError ));
    listener.SetSeverityMask(2);
    TEST_CHECK(!listener.IsInterestedIn( warning ));
    TEST_CHECK(listener.IsInterestedIn( error ));
    TEST_CHECK(!listener.IsInterestedIn( criticalError ));
    listener.SetSeverityMask(4);
    TEST_CHECK(!listener.IsInterestedIn( warning ));
    TEST_CHECK(!listener.IsInterestedIn( error ));
    TEST_CHECK(listener.IsInterestedIn( criticalError ));

    AlertManager::Instance()->AddAlertListener(listener);
    RaiseNotificationSequence(warning, criticalError);
    CheckOnlyTheCriticalErrorWasHeard(listener, criticalError);
}

// Data filters: accepted texts per key widen a filter, a second key narrows the selection. Only
// the critical error carries "TestKey", so the filter on it alone lets nothing else through.
static void TestDataFiltering()
{
    TestAlertListener listener;
    BasicWarning warning;
    BasicError error;
    BasicCriticalError criticalError;
    listener.AddDataFilter(AlertInfo::sMESSAGE, error.GetData(AlertInfo::sMESSAGE));
    TEST_CHECK(!listener.IsInterestedIn( warning ));
    TEST_CHECK(listener.IsInterestedIn( error ));
    TEST_CHECK(!listener.IsInterestedIn( criticalError ));
    listener.AddDataFilter(AlertInfo::sMESSAGE, warning.GetData(AlertInfo::sMESSAGE));
    TEST_CHECK(listener.IsInterestedIn( warning ));
    TEST_CHECK(listener.IsInterestedIn( error ));
    TEST_CHECK(!listener.IsInterestedIn( criticalError ));
    criticalError.SetData("TestKey", "TestValue");
    listener.AddDataFilter("TestKey", "TestValue");
    TEST_CHECK(!listener.IsInterestedIn( warning ));
    TEST_CHECK(!listener.IsInterestedIn( error ));
    TEST_CHECK(!listener.IsInterestedIn( criticalError ));
    listener.RemoveDataFilter(AlertInfo::sMESSAGE);
    TEST_CHECK(!listener.IsInterestedIn( warning ));
    TEST_CHECK(!listener.IsInterestedIn( error ));
    TEST_CHECK(listener.IsInterestedIn( criticalError ));

    AlertManager::Instance()->AddAlertListener(listener);
    RaiseNotificationSequence(warning, criticalError);
    CheckOnlyTheCriticalErrorWasHeard(listener, criticalError);
}

namespace {

// Sets the fatal-error base path back to the one in force at construction. That path was accepted
// once, so setting it again raises nothing.
class FatalErrorBasePathRestorer {
public:
    FatalErrorBasePathRestorer() : m_saved(AlertManager::Instance()->GetFatalErrorBasePath()) {}
    FatalErrorBasePathRestorer(const FatalErrorBasePathRestorer&) = delete;
    FatalErrorBasePathRestorer& operator=(const FatalErrorBasePathRestorer&) = delete;
    ~FatalErrorBasePathRestorer() { AlertManager::Instance()->SetFatalErrorBasePath(m_saved); }

private:
    std::string m_saved;
};

} // namespace

TEST_ErrorHandling::TEST_ErrorHandling() : TestSuite("Error Handling Tests")
{
    typedef Qor::Core::TestMethod<TEST_ErrorHandling> Method;
    const boost::shared_ptr<TEST_ErrorHandling> self(this, Qor::Core::NoDelete());
    const struct {
        const char* name;
        void (TEST_ErrorHandling::*member)();
    } methods[] = {
        {"Test Construction", &TEST_ErrorHandling::TestConstruction},
        {"Test Errors", &TEST_ErrorHandling::TestErrors},
        {"Test Warnings", &TEST_ErrorHandling::TestWarnings},
        {"Test Notifications", &TEST_ErrorHandling::TestNotifications},
        {"Test Cloning", &TEST_ErrorHandling::TestCloning},
        {"Test Derivation From Parameterized Base", &TEST_ErrorHandling::TestDerivationFromParameterizedBase},
        {"Test Set And Get FatalErrorBasePath", &TEST_ErrorHandling::TestSetAndGetFatalErrorBasePath},
        {"Test Error Recursion", &TEST_ErrorHandling::TestRecursion},
    };
    for (const auto& method : methods) {
        AddTest(boost::shared_ptr<Method>(new Method(method.name, method.member, self)));
    }
}

TEST_ErrorHandling::~TEST_ErrorHandling() = default;

void TEST_ErrorHandling::TestConstruction()
{
    // The eight arguments of FullWarning and TestCriticalError, in FullWarning's parameter types.
    const char c = 'a';
    const short s = -15;
    const unsigned short us = 15;
    const int i = -31;
    const unsigned int ui = 31;
    const float f = 1.5f;
    const double d = 2.5;
    const std::string text = "Basic Message";

    BasicWarning basicWarning;
    TEST_CHECK(basicWarning.GetData( AlertInfo::sMESSAGE ) == "Basic Warning");
    TEST_CHECK(basicWarning.GetSeverity() == AlertInfo::eWARNING);
    FullWarning fullWarning(c, s, us, i, ui, f, d, text);
    const std::string sMessage = fullWarning.GetData(AlertInfo::sMESSAGE);
    TEST_CHECK(sMessage == "a,-15,f,-31,1f,1.5,2.5,Basic Message");
    BasicError basicError;
    TEST_CHECK(basicError.GetData( AlertInfo::sMESSAGE ) == "Basic Error");
    TEST_CHECK(basicError.GetData( AlertInfo::sCATEGORY ) == Qor::Core::LogicError::sCATEGORY);
    TEST_CHECK(basicError.GetSeverity() == AlertInfo::eERROR);
    TestHardwareError hardwareError;
    TEST_CHECK(hardwareError.GetData( AlertInfo::sMESSAGE ) == "Basic Message");
    TEST_CHECK(hardwareError.GetData( AlertInfo::sCATEGORY ) == Qor::Core::HardwareError::sCATEGORY);
    TestIOError ioError;
    TEST_CHECK(ioError.GetData( AlertInfo::sMESSAGE ) == "Basic Message");
    TEST_CHECK(ioError.GetData( AlertInfo::sCATEGORY ) == Qor::Core::IOError::sCATEGORY);
    TestOSError osError;
    TEST_CHECK(osError.GetData( AlertInfo::sMESSAGE ) == "Basic Message");
    TEST_CHECK(osError.GetData( AlertInfo::sCATEGORY ) == Qor::Core::OSError::sCATEGORY);
    TestCriticalError criticalError(c, s, us, i, ui, f, d, text);
    TEST_CHECK(criticalError.GetData( AlertInfo::sMESSAGE ) == "a,-15,f,-31,1f,1.5,2.5,Basic Message");
    TEST_CHECK(criticalError.GetData( AlertInfo::sCATEGORY ) == Qor::Core::LogicError::sCATEGORY);
    TEST_CHECK(criticalError.GetSeverity() == AlertInfo::eCRITICAL);
}

void TEST_ErrorHandling::TestErrors()
{
    const int iDepth = 5;
    try {
        BasicErrorForwarding(iDepth);
        TEST_CHECK(false, "Error not thrown from BasicErrorForwarding");
    } catch (BasicError& error) {
        const AlertInfo::ContextStackPtr spUnwindStack = CheckedUnwindStack(error, iDepth);
        for (const CodeContext& context : *spUnwindStack) {
            CheckOwnSource(context);
            TEST_CHECK(context.Get(CodeContext::sFUNCTION) == "BasicErrorForwarding");
        }
    }
    try {
        ExtraErrorForwarding(iDepth);
        TEST_CHECK(false, "Error not thrown from ExtraErrorForwarding");
    } catch (BasicError& error) {
        const AlertInfo::ContextStackPtr spUnwindStack = CheckedUnwindStack(error, iDepth);
        { // The raise; the checks name every context `context`.
            const CodeContext& context = spUnwindStack->front();
            CheckOwnSource(context);
            TEST_CHECK(context.Get(CodeContext::sFUNCTION) == "ExtraErrorForwarding");
        }
        for (int i = 1; i <= iDepth + 1; ++i) {
            const CodeContext& context = (*spUnwindStack)[i];
            const Qor::Core::FieldMap& variables = context.GetVariables();
            TEST_CHECK(!variables.empty());
            CheckOwnSource(context);
            TEST_CHECK(context.Get(CodeContext::sFUNCTION) == "ExtraErrorForwarding");
            TEST_CHECK(context.Get( "ExtraInfo" ) == "TestExtraInfo");
            std::ostringstream osDepth;
            osDepth << i - 1;
            Qor::Core::FieldMap::const_iterator itrVar = variables.find("p_iDepth");
            TEST_CHECK(variables.end() != itrVar);
            TEST_CHECK(itrVar->second == osDepth.str());
            itrVar = variables.find("osTest");
            TEST_CHECK(variables.end() != itrVar);
            TEST_CHECK(itrVar->second == "Test String");
        }
    }
}

void TEST_ErrorHandling::TestWarnings()
{
    using Qor::Core::WarningRecord;
    AlertManager::Instance()->SetMaxWarnings<BasicWarning>(1, true);
    AlertManager::Instance()->ResetWarningCount<BasicWarning>();
    BasicWarning first;
    first.RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
    BasicWarning second;
    second.RaiseWarning(QOR_CODE_CONTEXT(), kLogName);

    AlertManager::WarningRecords records;
    AlertManager::Instance()->GetRaisedWarningRecords(records);
    const auto found = std::find_if(records.begin(), records.end(),
                                    [](const WarningRecord& record) { return record.GetClass() == "class BasicWarning"; });
    const WarningRecord* pRecord = found == records.end() ? nullptr : &*found;
    TEST_CHECK(0 != pRecord);
    TEST_CHECK(1 == pRecord->GetMaxWarnings());
    TEST_CHECK(1 == pRecord->GetWarningCount());
    TEST_CHECK(1 <= pRecord->GetSilencedCount());
    AlertManager::Instance()->SetMaxWarnings<BasicWarning>(0xFFFFFFFF, true);
}

void TEST_ErrorHandling::TestNotifications()
{
    TestDefaultFiltering();
    TestSeverityFiltering();
    TestDataFiltering();
}

void TEST_ErrorHandling::TestInPlaceHandling()
{
    const char* const sHandledInPlace = "Error was thrown but should have been handled in place";
    const boost::shared_ptr<TestHandler> spCriticalHandler1(new TestHandler);
    AlertManager::Instance()->AddErrorHandler<BasicCriticalError>(spCriticalHandler1);
    RaiseHandledInPlace<BasicCriticalError>(QOR_CODE_CONTEXT(), sHandledInPlace);
    CHECK_ASKED_ABOUT_CRITICAL_ERROR(spCriticalHandler1);
    spCriticalHandler1->Reset();

    const boost::shared_ptr<TestHandler> spCriticalHandler2(new TestHandler);
    AlertManager::Instance()->AddErrorHandler<BasicCriticalError>(spCriticalHandler2);
    RaiseHandledInPlace<BasicCriticalError>(QOR_CODE_CONTEXT(), sHandledInPlace);
    CHECK_ASKED_ABOUT_CRITICAL_ERROR(spCriticalHandler1);
    TEST_CHECK(!spCriticalHandler1->HandledByPriorCalled());
    TEST_CHECK(!spCriticalHandler1->HandledByLatterCalled());
    TEST_CHECK(!spCriticalHandler2->HandlerWasCalled());
    TEST_CHECK(spCriticalHandler2->HandledByPriorCalled());
    TEST_CHECK(!spCriticalHandler2->HandledByLatterCalled());

    spCriticalHandler1->Reset();
    spCriticalHandler2->Reset();
    spCriticalHandler1->SetReturnValue(false);
    RaiseHandledInPlace<BasicCriticalError>(QOR_CODE_CONTEXT(), sHandledInPlace);
    CHECK_ASKED_ABOUT_CRITICAL_ERROR(spCriticalHandler1);
    TEST_CHECK(!spCriticalHandler1->HandledByPriorCalled());
    TEST_CHECK(spCriticalHandler1->HandledByLatterCalled());
    CHECK_ASKED_ABOUT_CRITICAL_ERROR(spCriticalHandler2);
    TEST_CHECK(!spCriticalHandler2->HandledByPriorCalled());
    TEST_CHECK(!spCriticalHandler2->HandledByLatterCalled());

    spCriticalHandler1->Reset();
    spCriticalHandler2->Reset();
    spCriticalHandler1->SetReturnValue(false);
    spCriticalHandler2->SetReturnValue(false);
    const boost::shared_ptr<TestHandler> spBasicHandler(new TestHandler);
    AlertManager::Instance()->AddErrorHandler<BasicError>(spBasicHandler);
    RaiseHandledInPlace<BasicError>(QOR_CODE_CONTEXT(), "Error was thrown but should have been handled in place by base class handler");
    CHECK_ASKED_ABOUT_CRITICAL_ERROR(spCriticalHandler1);
    TEST_CHECK(!spCriticalHandler1->HandledByPriorCalled());
    TEST_CHECK(spCriticalHandler1->HandledByLatterCalled());
    CHECK_ASKED_ABOUT_CRITICAL_ERROR(spCriticalHandler2);
    TEST_CHECK(!spCriticalHandler2->HandledByPriorCalled());
    TEST_CHECK(spCriticalHandler2->HandledByLatterCalled());
    CHECK_ASKED_ABOUT_CRITICAL_ERROR(spBasicHandler);
    TEST_CHECK(!spBasicHandler->HandledByPriorCalled());
    TEST_CHECK(!spBasicHandler->HandledByLatterCalled());

    spCriticalHandler1->Reset();
    spCriticalHandler2->Reset();
    spBasicHandler->Reset();
    spCriticalHandler1->SetReturnValue(false);
    spCriticalHandler2->SetReturnValue(true);
    spBasicHandler->SetReturnValue(false);
    AlertManager::Instance()->RemoveErrorHandler<BasicCriticalError>(spCriticalHandler2);
    try {
        BasicCriticalError().RaiseError(QOR_CODE_CONTEXT(), kLogName, true);
        TEST_CHECK(false, "Error should have been thrown");
    } catch (BasicError& error) {
        TEST_CHECK(spCriticalHandler1->HandlerWasCalled());
        TEST_CHECK(spCriticalHandler1->GetErrorMessage() == error.GetData( AlertInfo::sMESSAGE ));
        TEST_CHECK(!spCriticalHandler1->HandledByPriorCalled());
        TEST_CHECK(!spCriticalHandler1->HandledByLatterCalled());
        TEST_CHECK(!spCriticalHandler2->HandlerWasCalled());
        TEST_CHECK(spBasicHandler->HandlerWasCalled());
        TEST_CHECK(spBasicHandler->GetErrorMessage() == error.GetData( AlertInfo::sMESSAGE ));
    }

    spCriticalHandler1->Reset();
    spCriticalHandler2->Reset();
    spBasicHandler->Reset();
    spCriticalHandler1->SetReturnValue(true);
    try {
        BasicCriticalError().RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        TEST_CHECK(false, "Error should have been thrown");
    } catch (BasicError&) {
        TEST_CHECK(!spCriticalHandler1->HandlerWasCalled());
        TEST_CHECK(!spCriticalHandler1->HandledByPriorCalled());
        TEST_CHECK(!spCriticalHandler1->HandledByLatterCalled());
    }

    AlertManager::Instance()->RemoveErrorHandler<BasicCriticalError>(spCriticalHandler1);
    AlertManager::Instance()->RemoveErrorHandler<BasicError>(spBasicHandler);
}

void TEST_ErrorHandling::TestCloning()
{
    boost::shared_ptr<Error> pError;
    RaiseCloneOf<SliceTestLogicError>(pError, QOR_CODE_CONTEXT());
    RaiseCloneOf<SliceTestIOError>(pError, QOR_CODE_CONTEXT());
    RaiseCloneOf<SliceTestHardwareError>(pError, QOR_CODE_CONTEXT());
    RaiseCloneOf<SliceTestOSError>(pError, QOR_CODE_CONTEXT());
    RaiseCloneOf<SliceTestCriticalError>(pError, QOR_CODE_CONTEXT());
    RaiseCloneOf<SliceTestUserError>(pError, QOR_CODE_CONTEXT());
}

void TEST_ErrorHandling::TestDerivationFromParameterizedBase()
{
    try {
        DerivedWarningFromParameterizedBase warning;
        warning.RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
        TestDerivedFromParameterizedBase error;
        error.RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
    } catch (TestParameterizedBase&) {
    }
}

void TEST_ErrorHandling::TestSetAndGetFatalErrorBasePath()
{
    const FatalErrorBasePathRestorer restorer;
    const std::string validPath = "C:\\temp\\test\\";
    AlertManager::Instance()->SetFatalErrorBasePath(validPath);
    const std::string receivedPath = AlertManager::Instance()->GetFatalErrorBasePath();
    TEST_CHECK(validPath.compare(receivedPath) == 0);
    // The manager refuses the invalid folder with a warning; whatever the call does, the check
    // after it decides.
    Qor::Platform::CallSwallowing([] { AlertManager::Instance()->SetFatalErrorBasePath("C:|||junk|||temp\\test"); });
    TEST_CHECK(validPath == Qor::Core::AlertManager::Instance()->GetFatalErrorBasePath());
}

void TEST_ErrorHandling::TestRecursion() { TestErrorRecursion(); }
