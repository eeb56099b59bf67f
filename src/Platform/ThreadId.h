// ThreadId.h - the ids of the system's threads.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>

namespace Qor {
namespace Platform {

// The calling thread's kernel id (gettid), never 0. Linux reuses the ids of ended threads.
QORCORE_INTERNAL std::uint32_t CurrentThreadId() noexcept;

// Whether a thread of this process with the id runs. A thread that ended is seen as running again
// once Linux has given its id to a new thread.
QORCORE_INTERNAL bool ThreadIsAlive(std::uint32_t threadId) noexcept;

} // namespace Platform
} // namespace Qor
