// Tests of PerformanceTimer: readings on the real counter and, on an injected counter, exactness
// and the 32-bit limits.
#include "Infrastructure/QorCore/PerformanceTimer.h"

#include "Infrastructure/QorCore/Time.h"
#include "PerformanceTimer/PerformanceClock.h"
#include "Platform/Clock.h"

#include <gtest/gtest.h>

using Qor::Core::int64;
using Qor::Core::PerformanceTimer;
namespace PerformanceClock = Qor::Core::PerformanceClock;

namespace {

// Ticks per second as the injected clock reports them. Zero stands for a machine without a
// counter.
int64 g_frequency = 0;
// The current tick count. It moves only when a test adds to it, which makes exact expectations
// possible.
int64 g_counter = 0;

int64 FrequencyValue()
{
    return g_frequency;
}

int64 CounterValue()
{
    return g_counter;
}

// Runs the timers of a test on a counter the test sets.
class InjectedCounter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At this frequency one tick is one nanosecond. The counter starts above zero so that a
        // timer which failed to subtract its mark would read 5 microseconds too much.
        g_frequency = 1000000000;
        g_counter = 5000;
        PerformanceClock::SetSource(&FrequencyValue, &CounterValue);
    }
    // The clock source is shared by the whole process, so the injected functions are withdrawn
    // before another test runs.
    void TearDown() override { PerformanceClock::SetSource(nullptr, nullptr); }
};

} // namespace

TEST(PerformanceTimerReal, ReadingsNeverGoBackwards)
{
    PerformanceTimer timer;
    timer.Mark();
    double previous = timer.DiffMSec_d();
    EXPECT_GE(previous, 0.0);
    for (int i = 0; i < 1000; ++i) {
        const double next = timer.DiffMSec_d();
        // Equal readings are allowed, since two calls can fall on the same tick.
        ASSERT_GE(next, previous);
        previous = next;
    }
    // 0.001 microseconds per tick means that the real counter runs at 1 GHz.
    EXPECT_DOUBLE_EQ(timer.GetResolutionUSec(), 0.001);
}

// Each unit is read after the one before, so each later reading covers at least as much time; the
// monotonic clock read before the timer and after the last reading bounds them all.
TEST(PerformanceTimerReal, MeasuresASleepConsistentlyInEveryUnit)
{
    // Taken before the timer exists, so the outer span encloses everything the timer can measure.
    const int64 before = Qor::Platform::MonotonicNanoseconds();
    PerformanceTimer timer;
    QorSleep(50, Qor::Core::Elapse::Milliseconds, false);
    const unsigned usec = timer.DiffUSec_u();
    const unsigned msec = timer.DiffMSec_u();
    const double dmsec = timer.DiffMSec_d();
    const unsigned sec = timer.DiffSec_u();
    const int64 outerMicroseconds = (Qor::Platform::MonotonicNanoseconds() - before) / 1000;
    EXPECT_GE(usec, 50000u);
    // Integer division rounds down, so the later reading cannot fall below it: 50999 microseconds
    // give 50, and the milliseconds read afterwards are at least 50.
    EXPECT_GE(msec, usec / 1000);
    EXPECT_GE(dmsec, msec);
    EXPECT_GE(sec, msec / 1000);
    EXPECT_LE(usec, outerMicroseconds);
    // The outer span was cut to whole microseconds, so a true 50000.9 is held as 50000. The added
    // 1 covers that loss.
    EXPECT_LE(dmsec * 1000, static_cast<double>(outerMicroseconds) + 1);
    // The cast comes before the multiplication because a 32-bit product would wrap from 4295
    // seconds on.
    EXPECT_LE(int64(sec) * 1000000, outerMicroseconds);
}

TEST_F(InjectedCounter, ReadingsAreExactAndDoNotMoveTheMark)
{
    PerformanceTimer timer;
    // One nanosecond short of 3 seconds, so a reading that rounded instead of truncating would
    // give 3, 3000 and 3000000.
    g_counter += 2999999999;
    EXPECT_EQ(timer.DiffSec_u(), 2u);
    EXPECT_EQ(timer.DiffMSec_u(), 2999u);
    EXPECT_EQ(timer.DiffUSec_u(), 2999999u);
    EXPECT_DOUBLE_EQ(timer.DiffMSec_d(), 2999.999999);
    // Reading the seconds again after the other units shows that none of those calls restarted the
    // measurement.
    EXPECT_EQ(timer.DiffSec_u(), 2u);
}

TEST_F(InjectedCounter, MarkIsTakenAtConstructionAndByMark)
{
    PerformanceTimer timer;
    g_counter += 7000000;
    EXPECT_EQ(timer.DiffMSec_u(), 7u);
    timer.Mark();
    // The copy takes over the mark set by Mark, not a new one and not the one from construction:
    // after 3000000 more ticks it reads 3 milliseconds, not 10.
    const PerformanceTimer copy = timer;
    g_counter += 3000000;
    EXPECT_EQ(timer.DiffMSec_u(), 3u);
    EXPECT_EQ(copy.DiffMSec_u(), 3u);
}

TEST_F(InjectedCounter, ResolutionFollowsTheFrequency)
{
    // 10000000 ticks per second make one tick 0.1 microseconds. The frequency is set before the
    // timer is built.
    g_frequency = 10000000;
    EXPECT_DOUBLE_EQ(PerformanceTimer().GetResolutionUSec(), 0.1);
}

TEST_F(InjectedCounter, MicrosecondsOverflowAfterAboutSeventyTwoMinutes)
{
    PerformanceTimer timer;
    g_counter += 4294967295LL * 1000; // exactly the largest 32-bit count of microseconds
    EXPECT_EQ(timer.DiffUSec_u(), 4294967295u);
    // One more microsecond makes 4294967296, which no longer fits in 32 bits. The same span is
    // 4294967 whole milliseconds, so that reading still works after the exception.
    g_counter += 1000;
    EXPECT_THROW(timer.DiffUSec_u(), PerformanceTimer::IntegerOverflow);
    EXPECT_EQ(timer.DiffMSec_u(), 4294967u);
    EXPECT_GT(timer.DiffMSec_d(), 4294967.0);
}

TEST_F(InjectedCounter, LongSpansOnAFastCounterAreNotWrapped)
{
    // 100 days at 1 GHz: ticks * 1000000 leaves 64 bits, the reading must still be exact.
    PerformanceTimer timer;
    // In seconds this is 8640000, which fits. In milliseconds it is 8640000000, above the limit of
    // 4294967295, so both finer integer units must throw.
    g_counter += 8640000000000000LL;
    EXPECT_EQ(timer.DiffSec_u(), 8640000u);
    EXPECT_THROW(timer.DiffMSec_u(), PerformanceTimer::IntegerOverflow);
    EXPECT_THROW(timer.DiffUSec_u(), PerformanceTimer::IntegerOverflow);
}

TEST_F(InjectedCounter, OverflowIsALogicErrorWithItsMessage)
{
    PerformanceTimer timer;
    // 5000000000000 ticks are 5000000000 microseconds, beyond the 32-bit range.
    g_counter += 5000000000000LL;
    try {
        timer.DiffUSec_u();
        FAIL() << "no overflow";
    } catch (const Qor::Core::LogicError& error) {
        EXPECT_STREQ(error.what(), "Value cannot fit in 32 bits");
        EXPECT_EQ(error.GetData(Qor::Core::AlertInfo::sLOG_NAME), "Qor.Core.PerformanceTimer");
        // The handler catches the base class, so the cast is what proves that the thrown object
        // has the specific type.
        EXPECT_NE(dynamic_cast<const PerformanceTimer::IntegerOverflow*>(&error), nullptr);
    }
}

TEST_F(InjectedCounter, NoCounterMeansNotSupported)
{
    // The fixture has already set a working frequency. Clearing it before the timer is built makes
    // the constructor throw, so FAIL is reached only if it does not.
    g_frequency = 0;
    try {
        PerformanceTimer timer;
        FAIL() << "timer built without a counter";
    } catch (const Qor::Core::HardwareError& error) {
        EXPECT_STREQ(error.what(), "Hardware does not support a performance timer");
        EXPECT_EQ(error.GetData(Qor::Core::AlertInfo::sLOG_NAME), "Qor.Core.PerformanceTimer");
        EXPECT_EQ(error.GetData(Qor::Core::AlertInfo::sCATEGORY), "Hardware");
        EXPECT_NE(dynamic_cast<const PerformanceTimer::NotSupported*>(&error), nullptr);
    }
}
