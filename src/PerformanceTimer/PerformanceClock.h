// PerformanceClock.h - the counter that PerformanceTimer reads, replaceable by tests.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Types.h"

namespace Qor {
namespace Core {
namespace PerformanceClock {

// Ticks per second of the counter; 0 when there is none.
Core::int64 Frequency();
// The counter's current value.
Core::int64 Counter();

// Replaces the counter's frequency and value by the given functions; null restores the
// monotonic clock. For tests only: install before building timers and restore afterwards.
QORCORE_INTERNAL void SetSource(Core::int64 (*frequency)(), Core::int64 (*counter)());

} // namespace PerformanceClock
} // namespace Core
} // namespace Qor
