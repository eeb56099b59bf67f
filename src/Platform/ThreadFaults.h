// ThreadFaults.h - the per-thread part of turning machine faults into errors.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/FaultHooks.h"

namespace Qor {
namespace Platform {

// Called by each library thread before it runs its task (fault signals, an alternate signal stack,
// the translator of the error handling's ThreadTranslatorSource, UpwardCalls.h; nothing while none
// is published), and at the end of its run, also when it is cancelled (the stack is freed).
QORCORE_INTERNAL void BeginThreadFaultTranslation() noexcept;
QORCORE_INTERNAL void EndThreadFaultTranslation() noexcept;

} // namespace Platform
} // namespace Qor
