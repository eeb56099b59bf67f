// TestFramework.cpp - a test's run through its stages, its results and its notifications.
#include "Infrastructure/QorCore/TestFramework.h"

#include "Infrastructure/QorCore/Cancellation.h"

namespace Qor {
namespace Core {

// Runs a test through set-up, execution and tear-down, collects its results and tells its
// listeners about each stage. RunTest clears the old results, lets RunStages fill m_results,
// copies them to the caller and then announces completion and tears down. Exceptions from set-up
// and execution become results, while those from the later steps become warnings. GetResult
// condenses m_results, which hold the last run until the next one starts, into one verdict.
Test::Result::Result(const std::string& testName, EType type, const std::string& text)
    : m_testName(testName), m_type(type), m_text(text)
{
}

Test::Result::Result(const std::string& testName, const Error& error) : Result(testName, eTEST_ERROR, error) {}

Test::Result::Result(const std::string& testName, const Failure& failure) : Result(testName, eFAILED, failure) {}

// Both error constructors end here and differ only in the type they pass. The result keeps its own
// copy of the error, so it stays usable after the caught exception is gone.
Test::Result::Result(const std::string& testName, EType type, const Error& error)
    : m_testName(testName), m_type(type), m_text(error.what()), m_failure(new Error)
{
    m_failure->Copy(error, false);
}

void Test::Listener::CustomNotification(const Test&) {}
void Test::Listener::SettingUpTest(const Test&) {}
void Test::Listener::ExecutingTest(const Test&) {}
void Test::Listener::TestCompleted(const Test&) {}
void Test::Listener::TearingDownTest(const Test&) {}

Test::CustomNotification::~CustomNotification() = default;

void Test::CustomNotification::Notify(NotificationListener& listener)
{
    // The cast gives null for a listener of another kind, which is then passed over.
    if (Listener* testListener = dynamic_cast<Listener*>(&listener)) {
        testListener->CustomNotification(*m_test);
    }
}

TestNotification::~TestNotification() = default;

void TestNotification::Notify(NotificationListener& listener)
{
    Test::Listener* testListener = dynamic_cast<Test::Listener*>(&listener);
    if (testListener == nullptr) {
        return;
    }
    switch (m_kind) {
    case eSETTING_UP:
        testListener->SettingUpTest(*m_test);
        break;
    case eEXECUTING:
        testListener->ExecutingTest(*m_test);
        break;
    case eCOMPLETED:
        testListener->TestCompleted(*m_test);
        break;
    case eTEARING_DOWN:
        testListener->TearingDownTest(*m_test);
        break;
    }
}

Test::Test(const std::string& name) : m_name(name), m_suite(false), m_enabled(true) {}

Test::~Test() = default;

void Test::ReadConfig(const std::string&) {}
void Test::WriteConfig(const std::string&) {}
bool Test::HasSetupGUI() { return false; }
bool Test::LaunchSetupGUI() { return false; }
void Test::Setup() {}
void Test::TearDown() {}

void Test::Announce(TestNotification& notification, TestNotification::EKind kind) const
{
    // One notification object serves the whole run; its kind is set just before each broadcast.
    if (m_listeners.HasListeners()) {
        notification.SetKind(kind);
        m_listeners.Broadcast(notification);
    }
}

// The execution stage is nested in the set-up stage, so an Error that escapes while an execution
// handler records its result is recorded as the set-up's.
void Test::RunStages(TestNotification& notification)
{
    try {
        Announce(notification, TestNotification::eSETTING_UP);
        Setup();
        try {
            Announce(notification, TestNotification::eEXECUTING);
            const Result result = Execute();
            // A suite's own result is only a marker: its Execute has already recorded the results
            // of its children, so adding the marker would put an extra entry among them.
            if (result.GetType() != Result::eSUITE_RESULT) {
                m_results.push_back(result);
            }
        } catch (const Failure& failure) {
            // Failure is itself an Error, so its handler has to come first; otherwise a failed
            // check would be recorded as eTEST_ERROR instead of eFAILED.
            m_results.push_back(Result(m_name, failure));
        } catch (const Error& error) {
            m_results.push_back(Result(m_name, error));
        } catch (...) {
            // A cancellation has to travel on, so it is rethrown before anything is recorded as an
            // unknown exception.
            Platform::RethrowIfCancellation();
            m_results.push_back(Result(m_name, Result::eTEST_ERROR, "Unknown exception"));
        }
    } catch (const Error& error) {
        m_results.push_back(Result(m_name, error));
    } catch (...) {
        Platform::RethrowIfCancellation();
        m_results.push_back(Result(m_name, Result::eTEST_ERROR, "Unknown exception during setup"));
    }
}

Test::Result::EType Test::RunTest(Results& results)
{
    m_results.clear();
    TestNotification notification(TestNotification::eSETTING_UP, *this);
    if (m_enabled) {
        RunStages(notification);
    } else {
        // A disabled test skips Setup and Execute but still passes through the completion notice
        // and TearDown below.
        m_results.push_back(Result(m_name, Result::eNOT_RUN, ""));
    }
    try {
        // The copy is made before listeners and TearDown run, so the caller has the results even
        // if one of those throws.
        results = m_results;
        Announce(notification, TestNotification::eCOMPLETED);
        Announce(notification, TestNotification::eTEARING_DOWN);
        TearDown();
    } catch (const Error& error) {
        // An error this late only raises a warning; the results and the returned verdict stay as
        // they were.
        ErrorDuringTestNotification(m_name, error.what()).RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.Test");
    } catch (...) {
        Platform::RethrowIfCancellation();
        ErrorDuringTestNotification(m_name, "Unknown exception").RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.Test");
    }
    return GetResult();
}

Test::Result::EType Test::RunTest()
{
    Results scratch;
    return RunTest(scratch);
}

// The worst result wins: an error returns at once, a failure outranks a pass, and other types
// count for nothing. Passed, failed, passed gives eFAILED; a lone eNOT_RUN gives eNO_RESULT.
Test::Result::EType Test::GetResult() const
{
    Result::EType summary = Result::eNO_RESULT;
    for (const Result& result : m_results) {
        switch (result.GetType()) {
        case Result::eTEST_ERROR:
            return Result::eTEST_ERROR;
        case Result::eFAILED:
            summary = Result::eFAILED;
            break;
        case Result::ePASSED:
            // A pass replaces only eNO_RESULT, so it cannot hide an earlier failure.
            summary = summary == Result::eNO_RESULT ? Result::ePASSED : summary;
            break;
        default:
            break;
        }
    }
    return summary;
}

int Test::GetResults(Results& results) const
{
    results = m_results;
    return static_cast<int>(results.size());
}

int Test::GetResults(std::multimap<std::string, Result>& results) const
{
    results.clear();
    for (const Result& result : m_results) {
        // Results that share a test name are all kept, so the returned count matches the map's
        // size.
        results.emplace(result.GetTestName(), result);
    }
    return static_cast<int>(m_results.size());
}

} // namespace Core
} // namespace Qor
