// CheckAlerts.cpp - alert listeners, error handlers, warning limits and the alert manager's records.
#include "SelfTest.h"

#include "Infrastructure/QorCore/AlertManager.h"

namespace {

using namespace Qor::Core;

// Exercises the alert manager by registering a listener and an error handler, raising alerts of
// classes defined for this check alone, and comparing the counts they kept. One error is taken by
// the handler and returns to the caller, a second has no handler and is thrown, and three warnings
// meet a limit of two. Both registrations are undone before the manager's records are printed.
QOR_ERROR_CLASS(SelfTestHandledError, LogicError, AlertInfo::eERROR, "Handled in place: %1%");
// No handler is registered for this class, and its base IOError is what the check catches.
QOR_ERROR_CLASS(SelfTestThrownError, IOError, AlertInfo::eERROR, "Thrown and caught: %1%");
QOR_WARNING_CLASS(SelfTestWarning, "Self-test warning %1%");

class CountingListener : public AlertListener {
public:
    int raised = 0, handled = 0, warnings = 0;
    void ErrorRaised(Error&) override { ++raised; }
    void ErrorHandled(Error&) override { ++handled; }
    void WarningRaised(Warning&) override { ++warnings; }
};

class AcceptingHandler : public ErrorHandler {
public:
    int taken = 0;
    // Counts and accepts in one step: the incremented count is above 0, so the result is true and
    // the error is taken.
    bool Handle(Error&) override { return ++taken > 0; }
};

// Prints whatever records the manager returns, without filtering for this check's classes. For
// warnings, the broadcast count stands beside the limit, so suppressed ones can be read from the
// difference to the raised count.
void PrintRecords(std::ostream& out, AlertManager& manager)
{
    AlertManager::ErrorRecords errors;
    manager.GetRaisedErrorRecords(errors);
    for (const ErrorRecord& record : errors) {
        out << "  error   " << record.GetClass() << " (" << record.GetCategory() << ", " << record.GetSeverity()
            << "): raised " << record.GetRaisedCount() << '\n';
    }
    AlertManager::WarningRecords warnings;
    manager.GetRaisedWarningRecords(warnings);
    for (const WarningRecord& record : warnings) {
        out << "  warning " << record.GetClass() << ": raised " << record.GetRaisedCount() << ", broadcast "
            << record.GetWarningCount() << " of " << record.GetMaxWarnings() << ", silenced "
            << record.GetSilencedCount() << '\n';
    }
}

} // namespace

QOR_SELFTEST_CHECK(CheckAlerts, "Alert listeners, error handlers and warning limits", 110)
{
    AlertManager* manager = AlertManager::Instance();
    // Returns before anything is registered, so there is nothing to undo on this path.
    if (!SelfTest::Expect(out, manager != nullptr, "the alert manager exists")) {
        return false;
    }
    // A local object that the manager is given directly, so it has to be removed again before the
    // function ends.
    CountingListener listener;
    manager->AddAlertListener(listener);
    const boost::shared_ptr<AcceptingHandler> handler(new AcceptingHandler);
    manager->AddErrorHandler<SelfTestHandledError>(handler);

    bool ok = true;
    {
        SelfTestHandledError error(1);
        // Stands outside any try block because it is expected to return once the handler has
        // accepted the error.
        error.RaiseError(QOR_CODE_CONTEXT(), "Qor.SelfTest", true);
        ok &= SelfTest::Expect(out, handler->taken == 1, "the handler took the error raised in place");
    }
    bool caught = false;
    try {
        SelfTestThrownError(2).RaiseError(QOR_CODE_CONTEXT(), "Qor.SelfTest", true);
    } catch (const IOError& error) {
        // The comparison also covers the message: the argument 2 replaces %1%.
        caught = std::string(error.what()) == "Thrown and caught: 2";
    }
    ok &= SelfTest::Expect(out, caught, "an error without a handler was thrown and caught");
    // The error that was caught counts as handled just like the one the handler took, which makes
    // two of each.
    ok &= SelfTest::Expect(out, listener.raised == 2 && listener.handled == 2,
                           "the listener was told of two raised and two handled errors");

    // The limit applies to this class only; warnings 1 and 2 reach the listener and 3 does not.
    manager->SetMaxWarnings<SelfTestWarning>(2, true);
    for (int i = 1; i <= 3; ++i) {
        SelfTestWarning(i).RaiseWarning(QOR_CODE_CONTEXT(), "Qor.SelfTest");
    }
    ok &= SelfTest::Expect(out, listener.warnings == 2, "two of three warnings broadcast under a limit of 2");

    manager->RemoveErrorHandler<SelfTestHandledError>(handler);
    manager->RemoveAlertListener(listener);
    PrintRecords(out, *manager);
    // Failed expectations only clear this flag, so the later steps, the removals and the printed
    // records still run.
    return ok;
}
