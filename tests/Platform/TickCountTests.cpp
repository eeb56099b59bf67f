// Tests of the platform tick count: the monotonic clock's whole milliseconds in 32 bits.
#include "Platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

std::uint32_t MillisecondsOf(Qor::Core::int64 nanoseconds) { return static_cast<std::uint32_t>(nanoseconds / 1000000); }

} // namespace

TEST(TickCount, IsTheMonotonicClocksMillisecondsTruncatedTo32Bits)
{
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t before = MillisecondsOf(Qor::Platform::MonotonicNanoseconds());
        const std::uint32_t ticks = Qor::Platform::GetTickCount();
        const std::uint32_t after = MillisecondsOf(Qor::Platform::MonotonicNanoseconds());
        // Unsigned differences, so that a wrap between the readings changes nothing.
        ASSERT_LE(std::uint32_t(ticks - before), std::uint32_t(after - before)) << before << " " << ticks << " " << after;
    }
}
