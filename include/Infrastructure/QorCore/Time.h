// Time.h - points in time in 100 ns ticks since 1601 UTC, shown in local time, and the sleeps.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Types.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Qor {
namespace Core {

// A point in time: 100 ns ticks since 1 January 1601 00:00 UTC. Differences of two Times are
// Elapses of ticks. A plain value: no locks; every operation may run on any thread.
//
// Local time: conversions to local fields and text use the zone in force at the call (TZ is read
// again each time); conversions of local fields to UTC use the zone database's rules for that
// date. A conversion the system cannot make raises OsTimeApiError under "Qor.Core.Time".
class QORCORE_API Time {
public:
    enum EPlatformTimeInfo : int {
        eGENERIC_TICKS = 0,  // 100 ns ticks
        ePLATFORM_TICKS = 1, // 100 ns ticks, what GetPlatformTimeInfo returns
        eWHOLE_SECONDS = 2   // whole seconds
    };

    // A failed operating-system time call; the message holds the system's text of the error.
    QOR_ERROR_CLASS(OsTimeApiError, OSError, AlertInfo::eERROR,
                    "Call to operating system time API failed with error:\n %1%");

    static constexpr std::int32_t NSEC_PER_USEC = 1000;
    static constexpr std::int32_t USEC_PER_MSEC = 1000;
    static constexpr std::int32_t NSEC_PER_MSEC = 1000000;
    static constexpr std::int32_t MSEC_PER_SEC = 1000;
    static constexpr std::int32_t USEC_PER_SEC = 1000000;
    static constexpr std::int32_t NSEC_PER_SEC = 1000000000;
    static constexpr std::int32_t SEC_PER_MIN = 60;
    static constexpr std::int32_t MIN_PER_HOUR = 60;
    static constexpr std::int32_t SEC_PER_HOUR = 3600;
    static constexpr std::int32_t HOUR_PER_DAY = 24;
    static constexpr std::int32_t MIN_PER_DAY = 1440;
    static constexpr std::int32_t SEC_PER_DAY = 86400;

    // Now, from the wall clock.
    Time();
    // Now plus the span.
    explicit Time(const Elapse& fromNow);
    // Local midnight of the month and day of the current local year, in UTC, plus the span.
    Time(int month, int day, const Elapse& offset);
    // Local midnight of the date, in UTC, plus the span (argument order month, day, year). An
    // invalid date (30 February, month 13) raises OsTimeApiError.
    Time(int month, int day, int year, const Elapse& offset);
    // Local midnight of 1 January 1970 (taken at the first use) plus the count of whole seconds.
    // A result beyond 64 bits of ticks raises Elapse::IntegerOverflow and leaves the value
    // unchanged; so do the constructors with a span, and Assign.
    explicit Time(int64 seconds);
    Time& operator=(int64 seconds);
    Time(int64 count, EPlatformTimeInfo kind);

    // Kinds 0 and 1 take the count as ticks; kind 2 as whole seconds, as operator=(int64) does;
    // another kind is reported as a failed assertion and leaves the value unchanged.
    void Assign(int64 count, EPlatformTimeInfo kind);

    // Local midnight of 1 January 1601 in UTC; raises OsTimeApiError in zones east of Greenwich,
    // where that instant lies before 1601 UTC.
    static Time GetEpoch();
    static EPlatformTimeInfo GetPlatformTimeInfo() { return ePLATFORM_TICKS; }

    // Exact; a tick count beyond 64 bits raises Elapse::IntegerOverflow (see TickArithmetic).
    Time operator+(const Elapse& span) const
    {
        return FromTicks(TickArithmetic::Add(m_ticks, span.GetRawTimerTicks(), "Time::operator+"));
    }
    Time operator-(const Elapse& span) const
    {
        return FromTicks(TickArithmetic::Subtract(m_ticks, span.GetRawTimerTicks(), "Time::operator-"));
    }
    Elapse operator-(const Time& other) const
    {
        return Elapse(TickArithmetic::Subtract(m_ticks, other.m_ticks, "Time::operator-"), Elapse::Ticks);
    }
    const Time& operator+=(const Elapse& span)
    {
        m_ticks = TickArithmetic::Add(m_ticks, span.GetRawTimerTicks(), "Time::operator+=");
        return *this;
    }
    const Time& operator-=(const Elapse& span)
    {
        m_ticks = TickArithmetic::Subtract(m_ticks, span.GetRawTimerTicks(), "Time::operator-=");
        return *this;
    }

    // -1, 0 or 1 as this time is earlier than, equal to or later than the other.
    int Compare(const Time& other) const { return m_ticks < other.m_ticks ? -1 : (m_ticks > other.m_ticks ? 1 : 0); }
    bool operator==(const Time& other) const { return Compare(other) == 0; }
    bool operator!=(const Time& other) const { return Compare(other) != 0; }
    bool operator<(const Time& other) const { return Compare(other) < 0; }
    bool operator<=(const Time& other) const { return Compare(other) <= 0; }
    bool operator>(const Time& other) const { return Compare(other) > 0; }
    bool operator>=(const Time& other) const { return Compare(other) >= 0; }

    // This time minus now: negative once the time has passed.
    Elapse TimeLeft() const;
    // Now minus this time.
    Elapse TimeSince() const;

    // Counted from 1601 UTC: ticks, and ticks / 10000000 truncated toward zero.
    int64 GetRawTimerTicks() const { return m_ticks; }
    int64 GetRawSeconds() const { return m_ticks / 10000000; }
    // Ticks * 100. The count leaves 64 bits for times after 1893: those give the largest int64
    // (the smallest for the matching negative counts) instead of a wrapped value.
    int64 GetRawNanoSeconds() const;

    // Fields of the time in the local zone; each call converts anew.
    int Year() const;
    int Month() const; // 1 to 12
    int Day() const;   // of the month
    int Hour() const;  // 0 to 23
    int Minute() const;
    int Second() const;
    int MilliSecond() const;
    // The microseconds within the current millisecond, 0 to 999.
    int MicroSecond() const;
    // "January" to "December" ("Invalid" for any other month), "Jan" to "Dec" ("???").
    std::string MonthName() const;
    std::string MonthAbbreviation() const;

    // The local time as "yyyy/MM/dd HH:mm:ss.fff" (24-hour clock, no zone), e.g.
    // "2014/01/14 08:28:12.045".
    std::string ToString() const;
    // Reads that form (the milliseconds may be left out: "2014/01/14 08:28:12") as local time.
    // Returns false and leaves the value unchanged unless the text has one space, a date of three
    // "/" fields and a time of three ":" fields; impossible numbers raise OsTimeApiError.
    bool ParseString(const std::string& text);

private:
    struct RawTicks {};
    Time(RawTicks, int64 ticks) : m_ticks(ticks) {}
    static Time FromTicks(int64 ticks) { return Time(RawTicks(), ticks); }

    int64 m_ticks = 0;
};

// Writes Time::ToString().
QORCORE_API std::ostream& operator<<(std::ostream& out, const Time& time);

// The tick size of a kind in nanoseconds: 100 for kinds 0 and 1, 1000000000 for kind 2, else 0.
QORCORE_API std::uint32_t GetTimeTickSize_ns(Time::EPlatformTimeInfo kind);

// A count of the kind's ticks in 100 ns ticks: kinds 0 and 1 unchanged, kind 2 times 10000000,
// an unknown kind 0. A result beyond 64 bits raises Elapse::IntegerOverflow.
QORCORE_API int64 ConvertTimerTicksToCurrentPlatform(int64 count, Time::EPlatformTimeInfo kind);

// The tick of Elapse and Time: 100 "Nanosecond" (UnitizedValue.h).
QORCORE_API UnitizedValue<double> GetTimeTickSize();

} // namespace Core
} // namespace Qor

// Sleeps the span in whole milliseconds (the rest is dropped); a span under 1 ms returns at once.
// An alertable sleep ends early when a signal reaches the thread.
QORCORE_API void QorSleep(const Qor::Core::Elapse& span, bool alertable);

// Sleeps the count of the unit in whole milliseconds; a negative count is 0, and 0 gives up the
// rest of the time slice. Counts above 4294967 Seconds, 71582 Minutes, 1193 Hours or 49 Days are
// reported as failed assertions ("uval <= 49U") and sleep that largest count; an unknown unit is
// reported ("false") and nothing sleeps.
QORCORE_API void QorSleep(Qor::Core::int64 count, Qor::Core::Elapse::TimeUnits units, bool alertable);
