// WaitDeadline.h - the end of a Windows-shaped wait on the steady clock, waited for in slices.
#pragma once

#include "Platform/WaitResult.h"

#include <chrono>
#include <cstdint>

namespace Qor {
namespace Platform {

// A deadline `milliseconds` from now, or none for INFINITE. Waits sleep at most one slice at a
// time, so that the waiter can look at the world again (an owner's liveness) between slices.
class WaitDeadline {
public:
    typedef std::chrono::steady_clock Clock;

    explicit WaitDeadline(std::uint32_t milliseconds)
        : m_infinite(milliseconds == INFINITE),
          m_end(m_infinite ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(milliseconds))
    {
    }

    bool Expired() const { return !m_infinite && Clock::now() >= m_end; }

    // The earlier of the deadline and one slice from now.
    Clock::time_point NextWake(Clock::duration slice) const
    {
        const Clock::time_point sliceEnd = Clock::now() + slice;
        return m_infinite || sliceEnd < m_end ? sliceEnd : m_end;
    }

private:
    bool m_infinite;
    Clock::time_point m_end;
};

} // namespace Platform
} // namespace Qor
