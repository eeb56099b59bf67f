// Clock.cpp - the clocks, local-time conversions and sleeps on POSIX clocks and the zone database.
#include "Platform/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>
#include <time.h>

namespace Qor {
namespace Platform {

namespace {

using Core::int64;
using Core::uint64;

constexpr int64 kSecondsFrom1601To1970 = 11644473600LL;
constexpr int64 kTicksPerSecond = 10000000;
constexpr int64 kTicksPerMillisecond = 10000;
constexpr int64 kNanosecondsPerSecond = 1000000000;

std::atomic<void (*)(uint64, bool)> sleepHook{nullptr};

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// The range of the Windows calendar record; mktime would silently normalise the rest.
bool FieldsAreValid(const CalendarFields& f)
{
    return InRange(f.year, 1601, 30827) && InRange(f.month, 1, 12) && InRange(f.day, 1, DaysInMonth(f.year, f.month)) &&
           InRange(f.hour, 0, 23) && InRange(f.minute, 0, 59) && InRange(f.second, 0, 59) &&
           InRange(f.millisecond, 0, 999);
}

timespec MonotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec DeadlineAfter(uint64 milliseconds)
{
    timespec deadline = MonotonicNow();
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= kNanosecondsPerSecond) {
        deadline.tv_nsec -= kNanosecondsPerSecond;
        ++deadline.tv_sec;
    }
    return deadline;
}

} // namespace

int64 RealtimeTicks()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<int64>(now.tv_sec) + kSecondsFrom1601To1970) * kTicksPerSecond + now.tv_nsec / 100;
}

int64 MonotonicNanoseconds()
{
    const timespec now = MonotonicNow();
    return static_cast<int64>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

int64 MonotonicFrequency()
{
    timespec resolution{};
    return clock_getres(CLOCK_MONOTONIC, &resolution) == 0 ? kNanosecondsPerSecond : 0;
}

bool UtcTicksToLocal(int64 ticks, CalendarFields& local)
{
    if (ticks < 0) {
        errno = EINVAL;
        return false;
    }
    const time_t seconds = static_cast<time_t>(ticks / kTicksPerSecond - kSecondsFrom1601To1970);
    tzset();
    std::tm fields{};
    if (localtime_r(&seconds, &fields) == nullptr) {
        return false;
    }
    local.year = fields.tm_year + 1900;
    local.month = fields.tm_mon + 1;
    local.day = fields.tm_mday;
    local.hour = fields.tm_hour;
    local.minute = fields.tm_min;
    local.second = fields.tm_sec;
    local.millisecond = static_cast<int>(ticks % kTicksPerSecond / kTicksPerMillisecond);
    return true;
}

bool LocalToUtcTicks(const CalendarFields& local, int64& ticks)
{
    if (!FieldsAreValid(local)) {
        errno = EINVAL;
        return false;
    }
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    fields.tm_wday = -1; // left alone by a failing mktime: tells a failure from the instant -1
    errno = 0;
    const time_t seconds = mktime(&fields);
    if (seconds == static_cast<time_t>(-1) && fields.tm_wday == -1) {
        if (errno == 0) {
            errno = EOVERFLOW;
        }
        return false;
    }
    const int64 result = (static_cast<int64>(seconds) + kSecondsFrom1601To1970) * kTicksPerSecond +
                         local.millisecond * kTicksPerMillisecond;
    if (result < 0) {
        errno = EINVAL;
        return false;
    }
    ticks = result;
    return true;
}

void SleepMilliseconds(uint64 milliseconds, bool alertable)
{
    if (auto hook = sleepHook.load()) {
        hook(milliseconds, alertable);
        return;
    }
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // An absolute deadline, so that a sleep resumed after a signal still ends on time.
    const timespec deadline = DeadlineAfter(milliseconds);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        if (alertable) {
            return;
        }
    }
}

void SetSleepHook(void (*hook)(uint64 milliseconds, bool alertable))
{
    sleepHook.store(hook);
}

} // namespace Platform
} // namespace Qor
