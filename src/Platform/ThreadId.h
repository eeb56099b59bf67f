// ThreadId.h - the calling thread's system thread id.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>

namespace Qor {
namespace Platform {

// gettid() of the calling thread; never 0. Linux reuses ids once a thread has ended.
QORCORE_INTERNAL std::uint32_t CurrentThreadId() noexcept;

} // namespace Platform
} // namespace Qor
