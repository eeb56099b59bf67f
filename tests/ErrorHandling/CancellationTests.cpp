// CancellationTests.cpp - a thread cancelled while an error is handled or an alert is written to
// standard error: the process goes on, and the thread ends at its first cancellation point after.
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "TestSupport/UnwoundFrames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <pthread.h>

using namespace Qor::Core;

namespace {

QOR_WARNING_CLASS(EchoWarning, "Echo %1%");

// What the cancelled thread reached: the end of the path under test, and a point after the first
// cancellation point that follows it.
std::atomic<bool> g_leftPath{false};
std::atomic<bool> g_pastCancellationPoint{false};

void LeavePath()
{
    g_leftPath = true;
    pthread_testcancel();
    g_pastCancellationPoint = true;
}

void* (*g_body)(void*) = nullptr;

void* RunBody(void*)
{
    const TestSupport::ClearsUnwoundFrames clears;
    return g_body(nullptr);
}

// In a child process: registers `listener`, runs `body` on a new thread and exits with 0 when the
// thread was cancelled right after the path, else with 1.
[[noreturn]] void RunCancelledThread(AlertListener& listener, void* (*body)(void*))
{
    AlertManager::Instance()->AddAlertListener(listener);
    g_body = body;
    pthread_t thread;
    void* result = nullptr;
    const bool ended = pthread_create(&thread, nullptr, &RunBody, nullptr) == 0 && pthread_join(thread, &result) == 0;
    std::_Exit(ended && result == PTHREAD_CANCELED && g_leftPath && !g_pastCancellationPoint ? 0 : 1);
}

// Reaches a cancellation point each time it is told that an error was handled.
class CancellationPointListener : public AlertListener {
public:
    void ErrorHandled(Error&) override { pthread_testcancel(); }
};

void* HandleErrorWithCancellationPending(void*)
{
    try {
        LogicError("cancelled").RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.Cancellation", false);
    } catch (const LogicError&) {
        pthread_cancel(pthread_self());
    } // the raised error is destroyed here and its destructor broadcasts ErrorHandled
    LeavePath();
    return nullptr;
}

// Raises a further EchoWarning from each one it is told of, until the broadcasts nest too deep and
// the last one goes to standard error; the cancellation is made pending just before that one, after
// the code context, whose facts may come through cancellation points.
class EchoListener : public AlertListener {
public:
    void WarningRaised(Warning& warning) override
    {
        if (typeid(warning) != typeid(EchoWarning)) {
            return;
        }
        const int depth = ++m_depth;
        const CodeContext context = QOR_CODE_CONTEXT();
        EchoWarning echo(depth);
        if (depth == static_cast<int>(g_iMAX_ERROR_RECURSION_DEPTH)) {
            pthread_cancel(pthread_self());
        }
        if (depth <= static_cast<int>(g_iMAX_ERROR_RECURSION_DEPTH)) {
            echo.RaiseWarning(context, "Qor.Tests.Cancellation");
        }
    }

private:
    int m_depth = 0;
};

// The broadcasts return through the manager alone (the log manager is no listener here), which
// reaches no cancellation point, so the thread gets back here with the cancellation pending.
void* RaiseEchoWarning(void*)
{
    AlertManager::Instance()->RemoveAlertListener(*LogManager::Instance());
    EchoWarning(0).RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Tests.Cancellation");
    LeavePath();
    return nullptr;
}

} // namespace

TEST(CancellationDeathTest, ListenerAtACancellationPointWhileAnErrorIsHandled)
{
    CancellationPointListener listener;
    EXPECT_EXIT(RunCancelledThread(listener, &HandleErrorWithCancellationPending), ::testing::ExitedWithCode(0), "");
}

TEST(CancellationDeathTest, AlertWrittenToStandardErrorWithACancellationPending)
{
    EchoListener listener;
    EXPECT_EXIT(RunCancelledThread(listener, &RaiseEchoWarning), ::testing::ExitedWithCode(0),
                "Error in alert listener during alert notification");
}
