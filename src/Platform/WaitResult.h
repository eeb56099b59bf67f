// WaitResult.h - the results and the infinite time-out of the Windows-shaped waits.
#pragma once

#include <cstdint>

namespace Qor {
namespace Platform {

constexpr std::uint32_t WAIT_OBJECT_0 = 0x0;
constexpr std::uint32_t WAIT_ABANDONED = 0x80;
constexpr std::uint32_t WAIT_IO_COMPLETION = 0xC0;
constexpr std::uint32_t WAIT_TIMEOUT = 0x102;
constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFF;

// A time-out in milliseconds of this value waits without limit.
constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

} // namespace Platform
} // namespace Qor
