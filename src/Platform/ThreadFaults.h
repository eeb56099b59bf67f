// ThreadFaults.h - the per-thread part of turning machine faults into errors.
#pragma once

#include "Infrastructure/QorCore/Export.h"

namespace Qor {
namespace Platform {

// Called by each library thread before it runs its task, and at the end of its run (also when it
// is cancelled). They install nothing: faults on every thread take the process-wide path.
QORCORE_INTERNAL void BeginThreadFaultTranslation() noexcept;
QORCORE_INTERNAL void EndThreadFaultTranslation() noexcept;

} // namespace Platform
} // namespace Qor
