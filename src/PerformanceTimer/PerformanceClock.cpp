// PerformanceClock.cpp - the performance counter on the monotonic clock, with a test source.
#include "PerformanceTimer/PerformanceClock.h"

#include "Platform/Clock.h"

#include <atomic>

namespace Qor {
namespace Core {
namespace PerformanceClock {

namespace {

std::atomic<int64 (*)()> frequencySource{nullptr};
std::atomic<int64 (*)()> counterSource{nullptr};

} // namespace

int64 Frequency()
{
    const auto source = frequencySource.load();
    return source ? source() : Platform::MonotonicFrequency();
}

int64 Counter()
{
    const auto source = counterSource.load();
    return source ? source() : Platform::MonotonicNanoseconds();
}

void SetSource(int64 (*frequency)(), int64 (*counter)())
{
    frequencySource.store(frequency);
    counterSource.store(counter);
}

} // namespace PerformanceClock
} // namespace Core
} // namespace Qor
