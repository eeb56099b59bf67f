// Clock.cpp - the calendar range, the wall clock, the tick count and the sleep, with their test hooks.
#include "Platform/Clock.h"

#include "Platform/ClockHost.h"

#include <atomic>

namespace Qor {
namespace Platform {

namespace {

// Gives the rest of the program its calendar check, wall clock, tick count and sleep. The wall
// clock and the sleep each look first at an atomic hook and fall through to the Host function when
// it is null. The hooks are process-wide, so an installed one affects every thread until null is
// stored again. The tick count has no hook and derives from MonotonicNanoseconds.
std::atomic<void (*)(Core::uint64, bool)> sleepHook{nullptr};
std::atomic<Core::int64 (*)()> realtimeHook{nullptr};

bool IsLeapYear(int year)
{
    // 1900 is not a leap year, 2000 is.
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

} // namespace

bool IsValidCalendar(const CalendarFields& f)
{
    // The order matters: the month is checked before DaysInMonth uses it as an index.
    return InRange(f.year, 1601, 30827) && InRange(f.month, 1, 12) && InRange(f.day, 1, DaysInMonth(f.year, f.month)) &&
           InRange(f.hour, 0, 23) && InRange(f.minute, 0, 59) && InRange(f.second, 0, 59) &&
           InRange(f.millisecond, 0, 999);
}

Core::int64 RealtimeTicks()
{
    // Loaded once, so a hook removed between the test and the call cannot leave a null pointer to
    // call.
    if (auto hook = realtimeHook.load()) {
        return hook();
    }
    return Host::RealtimeTicks();
}

void SetRealtimeHook(Core::int64 (*hook)()) { realtimeHook.store(hook); }

std::uint32_t GetTickCount()
{
    // The cast keeps the low 32 bits, which makes the count wrap.
    return static_cast<std::uint32_t>(MonotonicNanoseconds() / 1000000);
}

void SleepMilliseconds(Core::uint64 milliseconds, bool alertable)
{
    if (auto hook = sleepHook.load()) {
        hook(milliseconds, alertable);
        return;
    }
    Host::Sleep(milliseconds, alertable);
}

void SetSleepHook(void (*hook)(Core::uint64 milliseconds, bool alertable))
{
    sleepHook.store(hook);
}

} // namespace Platform
} // namespace Qor
