// Tests of the performance-timer suite's own handling, on counters that the test source supplies;
// the tick count the suite compares with stays the real one.
#include "AutoTest/TEST_PerformanceTimer.h"

#include "Infrastructure/QorCore/FormatString.h"
#include "PerformanceTimer/PerformanceClock.h"
#include "Platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using Qor::Core::int64;
using QorTest = Qor::Core::Test;
using Result = Qor::Core::Test::Result;
namespace PerformanceClock = Qor::Core::PerformanceClock;

namespace {

const char kTicksText[] = "ticksDelta(%u) > usec(%u) / 1000";

int64 NoFrequency() { return 0; }
int64 Nanoseconds() { return 1000000000; }

// Reads after the constructor's and Mark's readings jump 2^32 microseconds ahead.
int g_counterReads = 0;
int64 JumpAfterMark()
{
    const int64 jump = (int64(1) << 32) * 1000;
    return Qor::Platform::MonotonicNanoseconds() + (++g_counterReads > 2 ? jump : 0);
}

// The monotonic clock, run ten times too fast.
int64 TenTimesTooFast() { return Qor::Platform::MonotonicNanoseconds() * 10; }

// Installs a counter source for its life.
class InstalledSource {
public:
    InstalledSource(int64 (*frequency)(), int64 (*counter)()) { PerformanceClock::SetSource(frequency, counter); }
    ~InstalledSource() { PerformanceClock::SetSource(nullptr, nullptr); }
    InstalledSource(const InstalledSource&) = delete;
    InstalledSource& operator=(const InstalledSource&) = delete;
};

// True when `text` is kTicksText of two numbers, the second at least 1000 times the first.
bool IsTicksFailureOfATooLongReading(const std::string& text)
{
    unsigned ticksDelta = 0;
    unsigned usec = 0;
    if (std::sscanf(text.c_str(), kTicksText, &ticksDelta, &usec) != 2) {
        return false;
    }
    std::string expected;
    Qor::Core::FormatString(expected, kTicksText, ticksDelta, usec);
    return expected == text && usec / 1000 >= ticksDelta;
}

} // namespace

TEST(PerformanceTimerSuite, ATimerErrorOrAReadingBeyondTheTicksFailsTheTest)
{
    const struct {
        const char* what;
        int64 (*frequency)();
        int64 (*counter)();
        const char* text; // null: the ticks text of a too long reading
    } cases[] = {
        {"no counter", &NoFrequency, nullptr, "PerformanceTimer::NotSupported error raised"},
        {"2^32 microseconds", &Nanoseconds, &JumpAfterMark, "PerformanceTimer::IntegerOverflow error raised"},
        {"ten times too fast", &Nanoseconds, &TenTimesTooFast, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_counterReads = 0;
        const InstalledSource source(c.frequency, c.counter);
        TEST_PerformanceTimer suite;
        QorTest::Results results;
        EXPECT_EQ(suite.RunTest(results), Result::eFAILED);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].GetTestName(), "TestPerformanceTimer");
        EXPECT_EQ(results[0].GetType(), Result::eFAILED);
        if (c.text != nullptr) {
            EXPECT_EQ(results[0].GetText(), c.text);
        } else {
            EXPECT_TRUE(IsTicksFailureOfATooLongReading(results[0].GetText())) << results[0].GetText();
        }
    }
}
