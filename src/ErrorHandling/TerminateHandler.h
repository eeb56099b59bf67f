// TerminateHandler.h - the library's process-wide terminate handler and its steps (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

namespace Qor {
namespace Core {

// Installed by the alert manager: reports the uncaught error, then ends the process with status
// -1 through Exit. Never returns.
[[noreturn]] void QorTerminateHandler();

// Counts one run of the handler; true while the runs before it are fewer than
// AlertManager::GetMaxFatalErrorReports() (a signed comparison, so a negative limit allows none).
QORCORE_INTERNAL bool TakeTerminateTurn();

// The handler without its exit: within the limit, the fatal-error report of the calling thread's
// current error (else the first recorded for any thread, else an UnknownError "No Message"; that
// stand-by alone, without a report, while the library unloads), then the same XML under "Fatal
// unhandled error" on standard error. Beyond the limit it writes nothing.
QORCORE_INTERNAL void ReportUncaughtError();

} // namespace Core
} // namespace Qor
