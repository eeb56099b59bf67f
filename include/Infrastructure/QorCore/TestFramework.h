// TestFramework.h - the self-test framework's base: tests, their results, failures and listeners.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Notification.h"
#include "Infrastructure/QorCore/Warning.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace Qor {
namespace Core {

class Test;

// A stage of a test: 1 setting up, 2 executing, 3 completed, 4 tearing down. It tells a
// Test::Listener through the matching operation; other listeners and other kinds are left alone.
class QORCORE_API TestNotification : public Notification {
public:
    enum EKind : int { eSETTING_UP = 1, eEXECUTING = 2, eCOMPLETED = 3, eTEARING_DOWN = 4 };

    TestNotification(EKind kind, const Test& test) : m_kind(kind), m_test(&test) {}
    ~TestNotification() override;

    void Notify(NotificationListener& listener) override;
    void SetKind(EKind kind) { m_kind = kind; }
    EKind GetKind() const { return m_kind; }
    const Test& GetTest() const { return *m_test; }

private:
    EKind m_kind;
    const Test* m_test;
};

// One named, runnable unit of self-checking code. RunTest runs set-up, execution and tear-down in
// a fixed order, turns every exception of the test's own code into a recorded result and tells the
// test's listeners of each stage. A test has no lock of its own: one thread runs a test and reads
// its results at a time; notifications are delivered on that thread.
class QORCORE_API Test {
public:
    // The error a failed check raises; its message is the text given, unchanged.
    QOR_ERROR_CLASS(Failure, LogicError, AlertInfo::eERROR, "%1%");

    // The record of one outcome.
    class QORCORE_API Result {
    public:
        enum EType : int {
            eSUITE_RESULT = 2, // what a suite's Execute returns; never recorded
            ePASSED = 1,
            eFAILED = 0,       // a Failure ended the test body
            eTEST_ERROR = -1,  // another error or exception ended the test or its set-up
            eNO_RESULT = -2,   // summary when nothing that counts was recorded
            eNOT_RUN = -3      // the test was disabled
        };

        // No failure copy.
        Result(const std::string& testName, EType type, const std::string& text);
        // eTEST_ERROR with the error's message; the failure is a plain Error copy of the error's
        // alert part that is not marked raised (the caught error keeps its raised flag).
        Result(const std::string& testName, const Error& error);
        // The same with eFAILED.
        Result(const std::string& testName, const Failure& failure);

        const std::string& GetTestName() const { return m_testName; }
        EType GetType() const { return m_type; }
        const std::string& GetText() const { return m_text; }
        boost::shared_ptr<Error> GetFailure() const { return m_failure; }

    private:
        Result(const std::string& testName, EType type, const Error& error);

        std::string m_testName;
        EType m_type;
        std::string m_text;
        boost::shared_ptr<Error> m_failure;
    };

    // Follows the stages of the tests it listens to; every operation is empty by default.
    class QORCORE_API Listener : public NotificationListener {
    public:
        virtual void CustomNotification(const Test& test);
        virtual void SettingUpTest(const Test& test);
        virtual void ExecutingTest(const Test& test);
        virtual void TestCompleted(const Test& test);
        virtual void TearingDownTest(const Test& test);
    };

    // A notification about a test that a test may derive from and send with Broadcast. It tells a
    // Test::Listener through CustomNotification; other listeners are left alone.
    class QORCORE_API CustomNotification : public Notification {
    public:
        explicit CustomNotification(const Test& test) : m_test(&test) {}
        CustomNotification(const CustomNotification& other) = default;
        ~CustomNotification() override;

        void Notify(NotificationListener& listener) override;
        const Test& GetTest() const { return *m_test; }

    private:
        const Test* m_test;
    };

    typedef std::vector<Result> Results;

    explicit Test(const std::string& name = "Unnamed Test");
    Test(const Test&) = delete;
    Test& operator=(const Test&) = delete;
    virtual ~Test();

    virtual void ReadConfig(const std::string& config);
    virtual void WriteConfig(const std::string& config);
    virtual bool HasSetupGUI();
    virtual bool LaunchSetupGUI();

    const std::string& GetName() const { return m_name; }
    void Enable(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    bool IsTestSuite() const { return m_suite; }

    // Adds a listener once; removing an absent one does nothing.
    void AddListener(Listener& listener) { m_listeners.AddListener(listener); }
    void RemoveListener(Listener& listener) { m_listeners.RemoveListener(listener); }
    // Tells the test's listeners; a listener that throws becomes a warning and the others are told.
    void Broadcast(Notification& notification) const { m_listeners.Broadcast(notification); }

    // Runs the test: the results of the previous run are discarded; a disabled test records one
    // eNOT_RUN result and skips set-up and execution; an Error from set-up (a Failure included)
    // records an eTEST_ERROR result from it and anything else "Unknown exception during setup";
    // from execution, a Failure records eFAILED, another Error eTEST_ERROR and anything else
    // "Unknown exception". Then `results` is replaced by the recorded results, listeners hear
    // "completed" and "tearing down", and TearDown runs; what escapes there is raised as the
    // warning ErrorDuringTestNotification under "Qor.Core.Test" and the results stand. Nothing of
    // the test's own code escapes. Returns GetResult().
    Result::EType RunTest(Results& results);
    Result::EType RunTest();

    // Error over failure over pass: the first eTEST_ERROR wins, then any eFAILED, then any
    // ePASSED; eNO_RESULT when none of them was recorded.
    Result::EType GetResult() const;
    // Replace the container's content with the recorded results (the map keyed by test name, in
    // recorded order); return their number.
    int GetResults(Results& results) const;
    int GetResults(std::multimap<std::string, Result>& results) const;

protected:
    virtual void Setup();
    // The test body.
    virtual const Result Execute() const = 0;
    virtual void TearDown();

    // Appends a result to the current run's results; for a suite's const Execute.
    void RecordResult(const Result& result) const { m_results.push_back(result); }
    // Marks the test as a suite; for TestSuite's constructor.
    void MarkAsSuite() { m_suite = true; }

private:
    void RunStages(TestNotification& notification);
    // Tells the listeners of the stage, when there are any at that moment.
    void Announce(TestNotification& notification, TestNotification::EKind kind) const;

    std::string m_name;
    mutable Results m_results;
    mutable NotificationSupport m_listeners;
    bool m_suite;
    bool m_enabled;
};

// Something escaped the closing stage of a run (a listener's or TearDown's error): %1% is the test
// name, %2% the error's message or "Unknown exception".
QOR_WARNING_CLASS(ErrorDuringTestNotification, "Listener error occurred during notification for test %1%:\n%2%");

} // namespace Core
} // namespace Qor
