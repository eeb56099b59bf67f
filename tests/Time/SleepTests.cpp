// Tests of QorSleep: the milliseconds each form asks for, the reported limits and real sleeps.
#include "Infrastructure/QorCore/Time.h"

#include "Platform/Clock.h"
#include "TestSupport/DebugCapture.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Qor::Core::Elapse;
using Qor::Core::int64;
using Qor::Core::uint64;

namespace {

// One request as the hook received it. The length stays 64 bits wide so that a sleep of 50 days,
// 4320000000 ms, can be checked unwrapped.
struct SleepCall {
    uint64 milliseconds;
    bool alertable;
};

// Global because the hook is a plain function pointer with nowhere to carry a fixture. It has no
// lock, so the fixture's tests call QorSleep on the test thread.
std::vector<SleepCall> g_sleeps;

void RecordSleep(uint64 milliseconds, bool alertable)
{
    g_sleeps.push_back({milliseconds, alertable});
}

// Records the sleeps asked of the platform instead of sleeping, and captures assertion texts.
class RecordedSleep : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emptied before the hook goes in, so that entries left by an earlier test cannot be
        // counted here.
        g_sleeps.clear();
        Qor::Platform::SetSleepHook(&RecordSleep);
    }
    // The RealSleep tests measure true delays, so the recorder must not outlive the fixture.
    void TearDown() override { Qor::Platform::SetSleepHook(nullptr); }

    TestSupport::DebugCapture m_capture;
};

int64 MonotonicMilliseconds()
{
    // Cutting both readings to whole milliseconds cannot make a whole-millisecond sleep look
    // short: from 10.9 to 40.9 gives 40 - 10 = 30.
    return Qor::Platform::MonotonicNanoseconds() / 1000000;
}

// Empty, yet needed: the default action of SIGUSR1 ends the process, and an ignored signal would
// not interrupt the sleep.
void IgnoreSignal(int) {}

// Installs a SIGUSR1 handler without SA_RESTART, so a signal interrupts a sleep with EINTR.
void InstallInterruptingHandler()
{
    // The empty initialiser zeroes sa_flags, which is what leaves SA_RESTART out.
    struct sigaction action {};
    action.sa_handler = &IgnoreSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
}

// Sleeps on another thread and signals it every few milliseconds until it returns.
int64 SleepWhileSignalled(Elapse span, bool alertable)
{
    // Must come before the first pthread_kill, or the signal would end the test process.
    InstallInterruptingHandler();
    std::atomic<bool> done{false};
    // Needs no atomic of its own: it is written before done is set and read after the join.
    int64 slept = 0;
    std::thread sleeper([&] {
        const int64 start = MonotonicMilliseconds();
        QorSleep(span, alertable);
        slept = MonotonicMilliseconds() - start;
        done = true;
    });
    // Signals are repeated because one that arrives before the sleep has begun is lost to it.
    while (!done) {
        // The thread is joined only after this loop, so its handle stays valid even if it has just
        // finished.
        pthread_kill(sleeper.native_handle(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sleeper.join();
    return slept;
}

} // namespace

// A span shorter than one millisecond makes no platform call at all, whereas a count of zero or
// less still asks for a sleep of 0. The span of 50 days also passes without an assertion, because
// the 49-day limit belongs to counts.
TEST_F(RecordedSleep, SpanSleepsWholeMillisecondsAndSkipsShortOnes)
{
    QorSleep(Elapse(0, Elapse::Seconds), false);
    QorSleep(Elapse(-1, Elapse::Seconds), false);
    QorSleep(Elapse(999, Elapse::Microseconds), false);
    EXPECT_TRUE(g_sleeps.empty());
    QorSleep(Elapse(1999, Elapse::Microseconds), true);
    QorSleep(Elapse(50, Elapse::Days), false);
    ASSERT_EQ(g_sleeps.size(), 2u);
    EXPECT_EQ(g_sleeps[0].milliseconds, 1u);
    EXPECT_TRUE(g_sleeps[0].alertable);
    EXPECT_EQ(g_sleeps[1].milliseconds, 4320000000u); // beyond 32 bits, not wrapped
    EXPECT_TRUE(m_capture.Text().empty()) << m_capture.Text();
}

// Fractions are dropped: 29999 ticks of 100 ns are 2.9999 ms and give 2. The last two rows are the
// largest counts of seconds and days accepted without a report.
TEST_F(RecordedSleep, CountsBecomeMilliseconds)
{
    const struct {
        int64 count;
        Elapse::TimeUnits units;
        uint64 milliseconds;
    } cases[] = {
        {-5, Elapse::Seconds, 0},
        {0, Elapse::Milliseconds, 0},
        {2999999, Elapse::Nanoseconds, 2},
        {2999, Elapse::Microseconds, 2},
        {7, Elapse::Milliseconds, 7},
        {3, Elapse::Seconds, 3000},
        {2, Elapse::Minutes, 120000},
        {2, Elapse::Hours, 7200000},
        {2, Elapse::Days, 172800000},
        {29999, Elapse::Ticks, 2},
        {4294967, Elapse::Seconds, 4294967000u},
        {49, Elapse::Days, 4233600000u},
    };
    for (const auto& c : cases) {
        g_sleeps.clear();
        QorSleep(c.count, c.units, false);
        // Fatal, because the next line indexes the first entry.
        ASSERT_EQ(g_sleeps.size(), 1u) << c.count << " in unit " << c.units;
        EXPECT_EQ(g_sleeps[0].milliseconds, c.milliseconds) << c.count << " in unit " << c.units;
    }
    EXPECT_TRUE(m_capture.Text().empty()) << m_capture.Text();
}

// Each limit is the largest whole count whose milliseconds fit in 32 bits: 4294967295 / 60000
// gives 71582 minutes, hence 4294920000 ms. The expressions are compared as text, so rewording an
// assertion in QorSleep means changing them here.
TEST_F(RecordedSleep, CountsAboveTheLimitAreReportedAndClamped)
{
    const struct {
        int64 count;
        Elapse::TimeUnits units;
        const char* expression;
        uint64 milliseconds;
    } cases[] = {
        {4294968, Elapse::Seconds, "uval <= 4294967U", 4294967000u},
        {71583, Elapse::Minutes, "uval <= 71582U", 4294920000u},
        {1194, Elapse::Hours, "uval <= 1193U", 4294800000u},
        {50, Elapse::Days, "uval <= 49U", 4233600000u},
    };
    for (const auto& c : cases) {
        g_sleeps.clear();
        // Otherwise an assertion from the previous case could satisfy this one.
        m_capture.Clear();
        QorSleep(c.count, c.units, false);
        EXPECT_TRUE(m_capture.ReportedAssertion(c.expression)) << m_capture.Text();
        ASSERT_EQ(g_sleeps.size(), 1u);
        EXPECT_EQ(g_sleeps[0].milliseconds, c.milliseconds);
    }
}

TEST_F(RecordedSleep, UnknownUnitIsReportedAndDoesNotSleep)
{
    QorSleep(5, static_cast<Elapse::TimeUnits>(8), false);
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_TRUE(m_capture.ReportedAssertion("false")) << m_capture.Text();
}

// Only lower bounds are checked, since the scheduler may wake a thread late.
TEST(RealSleep, SleepsAtLeastTheSpan)
{
    const int64 start = MonotonicMilliseconds();
    QorSleep(Elapse(30, Elapse::Milliseconds), false);
    const int64 middle = MonotonicMilliseconds();
    QorSleep(20, Elapse::Milliseconds, false);
    const int64 end = MonotonicMilliseconds();
    EXPECT_GE(middle - start, 30);
    EXPECT_GE(end - middle, 20);
}

TEST(RealSleep, SignalsDoNotShortenASleepThatIsNotAlertable)
{
    EXPECT_GE(SleepWhileSignalled(Elapse(200, Elapse::Milliseconds), false), 200);
}

// With a signal about every 5 ms this ends quickly; if signals were ignored, it would take the
// full ten minutes to fail.
TEST(RealSleep, SignalEndsAnAlertableSleepEarly)
{
    EXPECT_LT(SleepWhileSignalled(Elapse(600, Elapse::Seconds), true), 600000);
}
