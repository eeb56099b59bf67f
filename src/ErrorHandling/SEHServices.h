// SEHServices.h - what fault translation and the unload take from the debug-help support (internal).
#pragma once

#include "Infrastructure/QorCore/AlertInfo.h"
#include "Infrastructure/QorCore/Export.h"
#include "Platform/FaultHooks.h"

namespace Qor {
namespace Core {

// The call stack from a fault's stored context, at most maxDepth + 1 frames; empty when none can
// be walked.
typedef AlertInfo::ContextStackPtr (*FaultCallStackSource)(Platform::EXCEPTION_POINTERS& pointers, int maxDepth);

// Withdraws the loaded debug-help instance, which unloads the provider.
typedef void (*DebugHelpRelease)() noexcept;

// The debug-help support installs them at load: the walk from a fault's context, the library's
// unhandled-exception filter and the release of its instance.
QORCORE_INTERNAL void InstallSEHServices(FaultCallStackSource source, Platform::TopLevelExceptionFilter filter,
                                         DebugHelpRelease release);
QORCORE_INTERNAL FaultCallStackSource CurrentFaultCallStackSource();
QORCORE_INTERNAL Platform::TopLevelExceptionFilter LibraryExceptionFilter();
// The release, when one is installed; the library's unload handler calls it before it destroys the
// services the instance reads.
QORCORE_INTERNAL void ReleaseDebugHelp() noexcept;

} // namespace Core
} // namespace Qor
