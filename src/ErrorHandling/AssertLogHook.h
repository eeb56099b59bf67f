// AssertLogHook.h - where LogAssertFailed hands failed assertions to the log (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

namespace Qor {
namespace Core {

class AlertListener;

// The log manager installs itself while it exists; LogAssertFailed then calls its ErrorRaised with
// each failure. Without one, failed assertions go to the debugger output only. Uninstall removes
// `listener` only when it is the installed one.
QORCORE_INTERNAL void InstallAssertLogListener(AlertListener& listener);
QORCORE_INTERNAL void UninstallAssertLogListener(AlertListener& listener);

} // namespace Core
} // namespace Qor
