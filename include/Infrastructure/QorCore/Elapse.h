// Elapse.h - a span of time in 100 ns ticks, with unit conversions and text forms.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Types.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Qor {
namespace Core {

template <class T> class UnitizedValue;

// Exact tick arithmetic for Elapse and Time: a result that leaves the signed 64-bit range raises
// Elapse::IntegerOverflow naming the operation.
namespace TickArithmetic {
// Raises the overflow; when the raise returns (while the library unloads) the result is the
// largest count, or the smallest when `upward` is false.
QORCORE_API int64 Overflowed(const char* operation, bool upward);
inline int64 Add(int64 a, int64 b, const char* operation)
{
    int64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? Overflowed(operation, b > 0) : sum;
}
inline int64 Subtract(int64 a, int64 b, const char* operation)
{
    int64 difference = 0;
    return __builtin_sub_overflow(a, b, &difference) ? Overflowed(operation, b < 0) : difference;
}
} // namespace TickArithmetic

// A signed span of time counted in ticks of 100 ns. A negative span is valid (a deadline that has
// passed). An Elapse of 2147483647 Seconds is the library's unbounded wait. A plain value: no
// locks; concurrent reads are safe, a write must not race with any other access.
class QORCORE_API Elapse {
public:
    enum TimeUnits : int {
        Nanoseconds = 0,
        Microseconds = 1,
        Milliseconds = 2,
        Seconds = 3,
        Minutes = 4,
        Hours = 5,
        Days = 6,
        Ticks = 7 // the raw 100 ns count
    };

    // A tick count or a count given for one that leaves the signed 64-bit range (more than
    // 10675199 days); the message names the operation. Raised under "Qor.Core.Elapse".
    QOR_ERROR_CLASS(IntegerOverflow, LogicError, AlertInfo::eERROR, "Time value out of range in %1%");

    // Assign(count, units). Nanoseconds, microseconds and milliseconds that are not a whole
    // number of ticks are rounded up, toward positive infinity (101 ns is 2 ticks, -150 ns is -1).
    // An invalid unit raises InvalidParameter "units" under "Qor.Core.Elapse", a count whose ticks
    // leave 64 bits IntegerOverflow; the span is then 0. Every integer type resolves to one of
    // these; unsigned counts above the largest int64 raise IntegerOverflow.
    Elapse(int64 count = 0, TimeUnits units = Seconds);
    Elapse(std::int32_t count, TimeUnits units);
    Elapse(long count, TimeUnits units);
    Elapse(std::uint32_t count, TimeUnits units);
    Elapse(unsigned long count, TimeUnits units);
    Elapse(unsigned long long count, TimeUnits units);

    // ((hours * 60 + minutes) * 60 + seconds) * 10000000 + nanoseconds / 100 ticks; any argument may
    // be negative or beyond its natural range. The nanoseconds are truncated toward zero. A sum
    // that leaves 64 bits raises IntegerOverflow.
    Elapse(int64 hours, int64 minutes, int64 seconds, int64 nanoseconds);

    // Replaces the span; an invalid unit raises InvalidParameter "units" (with its number) under
    // "Qor.Core.Elapse", a count whose ticks leave 64 bits IntegerOverflow; the span is then
    // unchanged.
    void Assign(int64 count, TimeUnits units);

    // The span in the unit: Microseconds and Milliseconds give whole units truncated toward zero,
    // the larger units keep fractions. Nanoseconds are exact up to the largest int64 and computed
    // in floating point beyond it (spans of more than about 292 years). An invalid unit raises
    // InvalidParameter "units".
    double GetElapsed(TimeUnits units) const;

    int64 GetRawTimerTicks() const { return m_ticks; }

    // The exchange form "%02d:%02d:%02d.%03d.%03d.%03d": hours (not limited to two digits),
    // minutes, seconds, milliseconds, microseconds, nanoseconds, with "-" in front of a negative
    // span. ParseString(ToString()) gives the value back exactly.
    std::string ToString() const;

    // Reads the exchange form and its shorter forms ("90", "2:30", "1:02:03.004"): fields are
    // whole counts, a field without digits is 0, text of another shape gives what the fields
    // give (often 0), and true is returned. Returns false and leaves the value unchanged when a
    // field (a negative one among them) or the resulting tick count does not fit 64 bits.
    bool ParseString(const std::string& text);

    // Exact; a result beyond 64 bits raises IntegerOverflow (see TickArithmetic).
    Elapse operator+(const Elapse& other) const
    {
        return FromTicks(TickArithmetic::Add(m_ticks, other.m_ticks, "Elapse::operator+"));
    }
    Elapse operator-(const Elapse& other) const
    {
        return FromTicks(TickArithmetic::Subtract(m_ticks, other.m_ticks, "Elapse::operator-"));
    }
    const Elapse& operator+=(const Elapse& other)
    {
        m_ticks = TickArithmetic::Add(m_ticks, other.m_ticks, "Elapse::operator+=");
        return *this;
    }
    const Elapse& operator-=(const Elapse& other)
    {
        m_ticks = TickArithmetic::Subtract(m_ticks, other.m_ticks, "Elapse::operator-=");
        return *this;
    }

    // -1, 0 or 1 as this span is shorter than, equal to or longer than the other.
    int Compare(const Elapse& other) const { return m_ticks < other.m_ticks ? -1 : (m_ticks > other.m_ticks ? 1 : 0); }
    bool operator==(const Elapse& other) const { return Compare(other) == 0; }
    bool operator!=(const Elapse& other) const { return Compare(other) != 0; }
    bool operator<(const Elapse& other) const { return Compare(other) < 0; }
    bool operator<=(const Elapse& other) const { return Compare(other) <= 0; }
    bool operator>(const Elapse& other) const { return Compare(other) > 0; }
    bool operator>=(const Elapse& other) const { return Compare(other) >= 0; }

private:
    struct RawTicks {};
    Elapse(RawTicks, int64 ticks) : m_ticks(ticks) {}
    static Elapse FromTicks(int64 ticks) { return Elapse(RawTicks(), ticks); }

    int64 m_ticks = 0;
};

// The form for people: "1:30" (minutes and seconds; hours and days in front when there are more
// than 3600 or 86400 seconds), "3 seconds", or "1.5 milliseconds", "1000 microseconds",
// "100 nanoseconds" below one second and for every negative span.
QORCORE_API std::ostream& operator<<(std::ostream& out, const Elapse& span);

// The span as its count of nanoseconds in the unit "Nanosecond" (UnitizedValue.h).
QORCORE_API UnitizedValue<double> ToUnitizedValue(const Elapse& span);
// The value converted into "Nanosecond" and truncated toward zero; an unknown or incompatible
// unit fails as UnitizedValue::ConvertTo does.
QORCORE_API Elapse ToElapse(const UnitizedValue<double>& value);

} // namespace Core
} // namespace Qor
