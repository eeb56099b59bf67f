// WaitResult.h - the results and the infinite time-out of the Windows-shaped waits.
#pragma once

#include <cerrno>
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

// What a wait returns: its Windows result and, for WAIT_FAILED, the errno value of the failure
// (0 otherwise). The failing wait also leaves that value in errno, the thread's last error.
struct WaitOutcome {
    std::uint32_t result;
    int error;
};

// A failed wait: records `error` as the thread's last error and returns it with WAIT_FAILED.
inline WaitOutcome WaitFailed(int error)
{
    errno = error;
    return WaitOutcome{WAIT_FAILED, error};
}

} // namespace Platform
} // namespace Qor
