// UnboundedWait.h - the library's wait without limit.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"

namespace Qor {
namespace Core {

// An Elapse of 2147483647 Seconds, which the lock operations recognise by comparison.
inline Elapse UnboundedWait() { return Elapse(2147483647, Elapse::Seconds); }

// Whether `timeout` equals UnboundedWait(); compares the tick count without building one.
inline bool IsUnboundedWait(const Elapse& timeout)
{
    constexpr int64 kUnboundedTicks = 2147483647LL * 10000000LL;
    return timeout.GetRawTimerTicks() == kUnboundedTicks;
}

} // namespace Core
} // namespace Qor
