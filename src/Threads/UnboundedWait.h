// UnboundedWait.h - the library's wait without limit.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"

#include <type_traits>

namespace Qor {
namespace Core {

// An Elapse of 2147483647 Seconds, which the lock operations recognise by comparison.
inline const Elapse& UnboundedWait()
{
    // Trivially destructible, so it is still there while the unload handler runs.
    static_assert(std::is_trivially_destructible<Elapse>::value, "no destructor runs for the constant");
    static const Elapse unbounded(2147483647, Elapse::Seconds);
    return unbounded;
}

// Whether `timeout` equals UnboundedWait(); compares the tick count without building one.
inline bool IsUnboundedWait(const Elapse& timeout)
{
    constexpr int64 kUnboundedTicks = 2147483647LL * 10000000LL;
    return timeout.GetRawTimerTicks() == kUnboundedTicks;
}

} // namespace Core
} // namespace Qor
