// FrameworkProbes.h - probes of the framework tests: a scripted test, a recording test listener and
// an alert listener that keeps the warnings and raised errors.
#pragma once

#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/TestFramework.h"

#include <functional>
#include <string>
#include <vector>

namespace FrameworkProbes {

using QorTest = Qor::Core::Test;

// A test whose stages run the given actions and log their names ("setup", "execute", "teardown").
class ScriptedTest : public QorTest {
public:
    explicit ScriptedTest(const std::string& name = "scripted") : QorTest(name) {}

    std::function<void()> setup, execute, tearDown;
    mutable std::vector<std::string> calls;

protected:
    void Setup() override { Run("setup", setup); }
    const Result Execute() const override
    {
        Run("execute", execute);
        return Result(GetName(), Result::ePASSED, "ran");
    }
    void TearDown() override { Run("teardown", tearDown); }

private:
    void Run(const char* stage, const std::function<void()>& action) const
    {
        calls.push_back(stage);
        if (action) {
            action();
        }
    }
};

// Runs the body as the execution of a test and returns its one result.
inline QorTest::Result RunBody(const std::function<void()>& body)
{
    ScriptedTest test("check");
    test.execute = body;
    QorTest::Results results;
    test.RunTest(results);
    return results.at(0);
}

// Records each notification as "<test name>:<kind>", kinds 1 to 4 and "custom".
class RecordingListener : public QorTest::Listener {
public:
    std::vector<std::string> heard;

    void CustomNotification(const QorTest& test) override { heard.push_back(test.GetName() + ":custom"); }
    void SettingUpTest(const QorTest& test) override { heard.push_back(test.GetName() + ":1"); }
    void ExecutingTest(const QorTest& test) override { heard.push_back(test.GetName() + ":2"); }
    void TestCompleted(const QorTest& test) override { heard.push_back(test.GetName() + ":3"); }
    void TearingDownTest(const QorTest& test) override { heard.push_back(test.GetName() + ":4"); }
};

// Registered with the alert manager for its life; keeps the message and log name of each warning
// and the message of each raised error.
class AlertRecorder : public Qor::Core::AlertListener {
public:
    AlertRecorder() { Qor::Core::AlertManager::Instance()->AddAlertListener(*this); }

    struct Entry {
        std::string message;
        std::string logName;
    };
    std::vector<Entry> warnings;
    std::vector<Entry> raised;

    void WarningRaised(Qor::Core::Warning& warning) override { warnings.push_back(Describe(warning)); }
    void ErrorRaised(Qor::Core::Error& error) override { raised.push_back(Describe(error)); }

private:
    static Entry Describe(const Qor::Core::AlertInfo& alert)
    {
        return {alert.GetData(Qor::Core::AlertInfo::sMESSAGE), alert.GetData(Qor::Core::AlertInfo::sLOG_NAME)};
    }
};

} // namespace FrameworkProbes
