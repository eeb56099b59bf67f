// SEHServices.h - what fault translation takes from the debug-help support (internal).
#pragma once

#include "Infrastructure/QorCore/AlertInfo.h"
#include "Infrastructure/QorCore/Export.h"
#include "Platform/FaultHooks.h"

namespace Qor {
namespace Core {

// The call stack from a fault's stored context, at most maxDepth + 1 frames; empty when none can
// be walked.
typedef AlertInfo::ContextStackPtr (*FaultCallStackSource)(Platform::EXCEPTION_POINTERS& pointers, int maxDepth);

// The debug-help support installs both at load: the walk from a fault's context and the library's
// unhandled-exception filter.
QORCORE_INTERNAL void InstallSEHServices(FaultCallStackSource source, Platform::TopLevelExceptionFilter filter);
QORCORE_INTERNAL FaultCallStackSource CurrentFaultCallStackSource();
QORCORE_INTERNAL Platform::TopLevelExceptionFilter LibraryExceptionFilter();

} // namespace Core
} // namespace Qor
