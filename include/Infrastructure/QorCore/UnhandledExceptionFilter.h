// UnhandledExceptionFilter.h - the process's last stop for a structured exception nobody took.
#pragma once

#include "Infrastructure/QorCore/Warning.h"

namespace Qor {
namespace Platform {
struct EXCEPTION_POINTERS;
} // namespace Platform
} // namespace Qor

// The filter was entered more often than the fatal-error report limit allows.
QOR_WARNING_CLASS(HaltingUncaughtErrorRecursion,
                  "Potential infinite error recursion was halted in QorUnhandledExceptionFilter after it was reentered %1% times");

namespace MSWindows {
// The fatal-error directory could not be made; the dump goes to this directory instead.
QOR_WARNING_CLASS(FallbackMinidumpPath, "Storing minidump in fallback path of\n%1%");
} // namespace MSWindows

// Counts its entry; within AlertManager::GetMaxFatalErrorReports() entries writes the minidump
// "CrashMiniDump.dmp" ("CrashMiniDump<n>.dmp" from the second entry on) into the fatal-error
// directory, beyond it raises HaltingUncaughtErrorRecursion; then runs the library's terminate
// handler, which reports the fatal error and ends the process with status -1. Its warnings are
// raised under "Qor.Core.QorUnhandledExceptionFilter". An entry from another thread while the
// first entry is inside waits, at most 30 s, before it counts itself, so that the first dump and
// report are written whole before the process ends; an entry nested on the thread of an entry
// that is inside (a fault while the filter runs) never waits.
QORCORE_API long QorUnhandledExceptionFilter(Qor::Platform::EXCEPTION_POINTERS* pointers);
