// CallStackSource.h - where errors take the call stack of the raising thread from (internal).
#pragma once

#include "Infrastructure/QorCore/AlertInfo.h"
#include "Infrastructure/QorCore/Export.h"

namespace Qor {
namespace Core {

// The calling thread's call stack of at most maxDepth + 1 frames; empty when none can be captured.
typedef AlertInfo::ContextStackPtr (*CallStackSource)(int maxDepth);

// The debug-help support installs its capture at load; without one, errors carry no call stack.
// Returns the source it replaced.
QORCORE_INTERNAL CallStackSource InstallCallStackSource(CallStackSource source);

} // namespace Core
} // namespace Qor
