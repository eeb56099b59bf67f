// MultiWaitProbe.h - what a MultiWait shows of its waiters to the library's own tests.
#pragma once

#include "Infrastructure/QorCore/MultiWait.h"

#include <cstdint>

namespace Qor {
namespace Core {

// The waiters counted since the last release.
QORCORE_INTERNAL std::uint32_t MultiWaitCountedWaiters(const MultiWait& gate);

} // namespace Core
} // namespace Qor
