// FaultSignals.h - synchronous fault signals delivered as structured exceptions.
#pragma once

#include "Infrastructure/QorCore/Export.h"

namespace Qor {
namespace Platform {

// Installs the handler of SIGSEGV, SIGBUS, SIGFPE and SIGILL once per process. On a fault it
// builds the exception record and context, unblocks the signal, restores the faulting context's
// floating-point control words and calls the thread's translator; without one (or when it
// returns) the unhandled-exception filter, else the action that was there before. The previous
// actions are put back when the library is unloaded.
QORCORE_INTERNAL void InstallFaultSignals() noexcept;

// Gives the calling thread an alternate signal stack of 256 KiB behind a guard page, unless it
// already has one at least that large, and records its stack bounds.
QORCORE_INTERNAL void InstallThreadAlternateStack() noexcept;
// Puts back the alternate stack the thread had before InstallThreadAlternateStack and frees the
// one it made; nothing when it made none.
QORCORE_INTERNAL void FreeThreadAlternateStack() noexcept;

// Clears the floating-point status flags (MXCSR and x87) and returns the x87 status word they had.
QORCORE_INTERNAL unsigned int _clearfp() noexcept;

} // namespace Platform
} // namespace Qor
