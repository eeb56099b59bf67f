// ConditionProbe.h - what a Condition shows of its broadcasts to the library's own tests.
#pragma once

#include "Infrastructure/QorCore/Condition.h"

#include <cstdint>

namespace Qor {
namespace Core {

// The number of threads inside a wait of `condition` at this moment.
QORCORE_INTERNAL std::uint32_t ConditionWaiterCount(const Condition& condition);

// Installs `probe`, called by every Broadcast right after it has read the waiter count and before
// it acts on it; null (the default) for none. Lets a test make the waiters leave in that window.
QORCORE_INTERNAL void SetBroadcastProbe(void (*probe)());

} // namespace Core
} // namespace Qor
