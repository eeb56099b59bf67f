// ThreadFaults.h - the per-thread part of turning machine faults into errors.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/FaultHooks.h"

namespace Qor {
namespace Platform {

// The translator every library thread installs before it runs its task; set once at load by the
// error handling. Until then library threads install nothing.
QORCORE_INTERNAL void SetThreadTranslator(SETranslator translator) noexcept;

// Called by each library thread before it runs its task (fault signals, an alternate signal stack,
// the translator), and at the end of its run, also when it is cancelled (the stack is freed).
QORCORE_INTERNAL void BeginThreadFaultTranslation() noexcept;
QORCORE_INTERNAL void EndThreadFaultTranslation() noexcept;

} // namespace Platform
} // namespace Qor
