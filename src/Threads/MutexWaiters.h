// MutexWaiters.h - what a Mutex shows of its pollers to the library's own tests.
#pragma once

#include "Infrastructure/QorCore/Mutex.h"

#include <cstdint>

namespace Qor {
namespace Core {

// The number of threads polling inside TryLock of `mutex` at this moment.
QORCORE_INTERNAL std::int32_t MutexWaiterCount(const Mutex& mutex);

} // namespace Core
} // namespace Qor
