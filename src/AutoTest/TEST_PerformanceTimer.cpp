// TEST_PerformanceTimer.cpp - the performance-timer self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_PerformanceTimer.h"

#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/PerformanceTimer.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Infrastructure/QorCore/Time.h"
#include "Platform/Clock.h"

#include <cstdint>
#include <string>

using Qor::Core::FormatString;
using Qor::Core::PerformanceTimer;
using Qor::Platform::GetTickCount;

namespace {

// Reads the tick count until it differs from `previous`; nothing runs between the readings, so the
// reading returned is taken at most a few microseconds after the change.
std::uint32_t NextTick(std::uint32_t previous)
{
    std::uint32_t reading = GetTickCount();
    while (reading == previous) {
        reading = GetTickCount();
    }
    return reading;
}

} // namespace

TEST_PerformanceTimer::TEST_PerformanceTimer() : TestSuite("PerformanceTimer Tests")
{
    typedef Qor::Core::TestMethod<TEST_PerformanceTimer> Method;
    const boost::shared_ptr<TEST_PerformanceTimer> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("TestPerformanceTimer", &TEST_PerformanceTimer::TestPerformanceTimer, self)));
}

TEST_PerformanceTimer::~TEST_PerformanceTimer() = default;

// Every tick reading and difference is unsigned 32-bit, so a wrap of the tick count changes nothing.
// The start reading follows a change of the tick count and precedes the mark, the end reading
// follows the last timer reading; with at least one millisecond of tick step the widened span is
// always longer than what the timer can have measured.
void TEST_PerformanceTimer::TestPerformanceTimer()
{
    try {
        PerformanceTimer timer;
        const std::uint32_t firstReading = GetTickCount();
        const std::uint32_t thirdChange = NextTick(NextTick(NextTick(firstReading)));
        const std::uint32_t startReading = GetTickCount();
        timer.Mark();
        QorSleep(200, Qor::Core::Elapse::Milliseconds, false);
        const std::uint32_t usec = timer.DiffUSec_u();
        const std::uint32_t msec = timer.DiffMSec_u();
        const std::uint32_t sec = timer.DiffSec_u();
        const double dmsec = timer.DiffMSec_d();
        const std::uint32_t endReading = GetTickCount();

        const std::uint32_t tickStep = (thirdChange - firstReading) / 3;
        const std::uint32_t ticksDelta = endReading + tickStep - startReading;
        std::string text;
        TEST_CHECK(ticksDelta > usec / 1000, FormatString(text, "ticksDelta(%u) > usec(%u) / 1000", ticksDelta, usec));
        TEST_CHECK( ticksDelta > msec );
        TEST_CHECK( ticksDelta > sec * 1000 );
        TEST_CHECK( ticksDelta > dmsec );
    } catch (PerformanceTimer::IntegerOverflow&) {
        TEST_CHECK(false, "PerformanceTimer::IntegerOverflow error raised");
    } catch (PerformanceTimer::NotSupported&) {
        TEST_CHECK(false, "PerformanceTimer::NotSupported error raised");
    }
}
