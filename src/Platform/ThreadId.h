// ThreadId.h - the ids of the system's threads.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>

namespace Qor {
namespace Platform {

namespace ThreadIdCache {

// The calling thread's id once asked for, else 0. Read on every lock operation: the
// initial-exec model avoids a __tls_get_addr call per read (four bytes fit glibc's static TLS
// reserve also when the library is loaded with dlopen), and a constant initialiser needs no
// wrapper call.
__attribute__((tls_model("initial-exec"))) inline thread_local std::uint32_t t_threadId = 0;

// Asks the system for the calling thread's id and caches it.
QORCORE_INTERNAL std::uint32_t Fill() noexcept;

} // namespace ThreadIdCache

// The calling thread's kernel id (gettid), never 0. Linux reuses the ids of ended threads.
inline std::uint32_t CurrentThreadId() noexcept
{
    const std::uint32_t cached = ThreadIdCache::t_threadId;
    return cached != 0 ? cached : ThreadIdCache::Fill();
}

// Whether a thread of this process with the id runs. A thread that ended is seen as running again
// once Linux has given its id to a new thread.
QORCORE_INTERNAL bool ThreadIsAlive(std::uint32_t threadId) noexcept;

} // namespace Platform
} // namespace Qor
