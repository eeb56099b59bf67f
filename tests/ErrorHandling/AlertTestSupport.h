// AlertTestSupport.h - probes of the alert tests: a counting alert listener, a settable error handler
// and the test alert classes.
#pragma once

#include "Infrastructure/QorCore/AlertManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace AlertTest {

using namespace Qor::Core;

QOR_WARNING_CLASS(BasicWarning, "Basic Warning");
QOR_ERROR_CLASS(BasicError, LogicError, AlertInfo::eERROR, "Basic Error");
QOR_ERROR_CLASS(BasicCriticalError, BasicError, AlertInfo::eCRITICAL, "Critical Error");

// Counts what reaches it and keeps the latest message of each kind; `onEvent` runs first.
class CountingListener : public AlertListener {
public:
    int raised = 0;
    int handled = 0;
    int warnings = 0;
    int fatal = 0;
    std::string raisedMessage, handledMessage, warningMessage;
    std::function<void(const char* kind, AlertInfo& alert)> onEvent;

    void ErrorRaised(Error& error) override
    {
        Run("raised", error);
        ++raised;
        raisedMessage = error.what();
    }
    void ErrorHandled(Error& error) override
    {
        Run("handled", error);
        ++handled;
        handledMessage = error.what();
    }
    void WarningRaised(Warning& warning) override
    {
        Run("warning", warning);
        ++warnings;
        warningMessage = warning.GetData(AlertInfo::sMESSAGE);
    }
    void UncaughtFatalError(Error& error, const std::string&) override
    {
        Run("fatal", error);
        ++fatal;
    }

private:
    void Run(const char* kind, AlertInfo& alert)
    {
        if (onEvent) {
            onEvent(kind, alert);
        }
    }
};

// A listener registered with the alert manager for the life of the object.
class RegisteredListener : public CountingListener {
public:
    RegisteredListener() { AlertManager::Instance()->AddAlertListener(*this); }
};

// Answers with `answer` and records what it was told, in `log` when given.
class TestHandler : public ErrorHandler {
public:
    explicit TestHandler(bool answerWith = true, std::string name = "", std::vector<std::string>* log = nullptr)
        : answer(answerWith), m_name(std::move(name)), m_log(log)
    {
    }
    bool answer;
    int asked = 0, byPrior = 0, byLatter = 0;
    std::string message;

    bool Handle(Error& error) override
    {
        ++asked;
        message = error.what();
        Log("asked");
        return answer;
    }
    void HandledByPrior(Error&) override
    {
        ++byPrior;
        Log("prior");
    }
    void HandledByLatter(Error&) override
    {
        ++byLatter;
        Log("latter");
    }

private:
    void Log(const char* what)
    {
        if (m_log != nullptr) {
            m_log->push_back(m_name + ":" + what);
        }
    }
    std::string m_name;
    std::vector<std::string>* m_log;
};

// Raises the error where handling in place is allowed or not; returns whether it threw.
template <class E> bool RaiseThrows(E error, bool handleInPlace)
{
    try {
        error.RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Tests.Alerts", handleInPlace);
    } catch (const E&) {
        return true;
    }
    return false;
}

inline void Raise(Warning&& warning) { warning.RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.Tests.Alerts"); }

} // namespace AlertTest
