// Clock.h - the platform's clocks, local-time conversions and sleeps.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Types.h"

#include <cstdint>

namespace Qor {
namespace Platform {

// A calendar date and time of day, as the conversions below read and write it.
struct CalendarFields {
    int year;        // 1601 to 30827 for LocalToUtcTicks
    int month;       // 1 to 12
    int day;         // 1 to the length of the month
    int hour;        // 0 to 23
    int minute;      // 0 to 59
    int second;      // 0 to 59
    int millisecond; // 0 to 999
};

// True when the fields lie in the range of the Windows calendar record (years 1601 to 30827) and
// name a real date and time of day; the local-to-UTC conversion refuses any others.
bool IsValidCalendar(const CalendarFields& fields);

// The wall clock in 100 ns ticks since 1 January 1601 UTC.
Core::int64 RealtimeTicks();

// Replaces the wall clock of RealtimeTicks by `hook` while it is installed; null restores the real
// clock. For tests of code that acts at local midnight.
QORCORE_INTERNAL void SetRealtimeHook(Core::int64 (*hook)());

// The monotonic clock in nanoseconds; never goes back.
QORCORE_INTERNAL Core::int64 MonotonicNanoseconds();

// Ticks per second of MonotonicNanoseconds (1e9), or 0 when the system has no monotonic clock.
Core::int64 MonotonicFrequency();

// The whole milliseconds of MonotonicNanoseconds, truncated to 32 bits: wraps after about 49.7
// days, so spans are taken as unsigned differences (modulo 2^32). The floor of the clock that the
// performance counter reads, so a span of ticks around a span of that counter is never shorter.
QORCORE_INTERNAL std::uint32_t GetTickCount();

// UTC ticks since 1601 to the calendar fields of the zone in force now (the zone setting is read
// again on each call). Returns false, with the error recorded as the thread's last error, when the
// ticks are negative or cannot be converted.
bool UtcTicksToLocal(Core::int64 ticks, CalendarFields& local);

// Local calendar fields to UTC ticks since 1601, with the zone database's rules for that date.
// Returns false, with the error recorded as the thread's last error: an invalid argument for fields
// that IsValidCalendar refuses (30 February included) or an instant before 1601 UTC, else the
// error of the system's conversion.
bool LocalToUtcTicks(const CalendarFields& local, Core::int64& ticks);

// Sleeps the whole count on the monotonic clock; 0 gives up the rest of the time slice. A signal
// ends an alertable sleep early; a sleep that is not alertable goes on until its deadline.
void SleepMilliseconds(Core::uint64 milliseconds, bool alertable);

// Replaces every SleepMilliseconds by a call of `hook` while it is installed; null restores the
// real sleep. For tests that observe the requested sleeps.
QORCORE_INTERNAL void SetSleepHook(void (*hook)(Core::uint64 milliseconds, bool alertable));

} // namespace Platform
} // namespace Qor
