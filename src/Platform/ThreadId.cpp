// ThreadId.cpp - the calling thread's id through gettid.
#include "Platform/ThreadId.h"

#include <unistd.h>

namespace Qor {
namespace Platform {

std::uint32_t CurrentThreadId() noexcept { return static_cast<std::uint32_t>(::gettid()); }

} // namespace Platform
} // namespace Qor
