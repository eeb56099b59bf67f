// ThreadDeadline.h - the one deadline of a thread wait, on the steady clock.
#pragma once

#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"
#include "Threads/UnboundedWait.h"

#include <algorithm>
#include <chrono>

namespace Qor {
namespace Core {

// A deadline `timeout` from now; the unbounded wait never passes. A negative timeout has passed.
class ThreadDeadline {
public:
    typedef std::chrono::steady_clock Clock;

    explicit ThreadDeadline(const Elapse& timeout)
        : m_unbounded(IsUnboundedWait(timeout)),
          m_end(Clock::now() + std::chrono::nanoseconds(std::clamp<int64>(timeout.GetRawTimerTicks(), 0, kMaxTicks) * 100))
    {
    }

    bool Passed() const { return !m_unbounded && Clock::now() >= m_end; }

    // The time left, never negative; the unbounded wait for an unbounded deadline.
    Elapse Left() const
    {
        if (m_unbounded) {
            return UnboundedWait();
        }
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(m_end - Clock::now()).count();
        return Elapse(std::max<int64>(left, 0) / 100, Elapse::Ticks);
    }

    // Waits on the condition, whose lock the caller holds once, at most until the deadline (in
    // slices of at most an hour); false once the deadline has passed.
    bool WaitOn(Condition& condition) const QOR_REQUIRES(condition)
    {
        if (m_unbounded) {
            condition.Wait();
            return true;
        }
        const Elapse slice = std::min(Left(), Elapse(1, Elapse::Hours));
        return condition.TimedWait(slice) || !Passed();
    }

private:
    // About 29 years, far below the clock's range.
    static constexpr int64 kMaxTicks = 1LL << 52;

    bool m_unbounded;
    Clock::time_point m_end;
};

} // namespace Core
} // namespace Qor
