// Elapse.cpp - unit conversions and text forms of spans of time.
#include "Infrastructure/QorCore/Elapse.h"

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Error.h"

#include "Infrastructure/QorCore/StringTools.h"
#include "Time/PaddedDigits.h"

#include <charconv>
#include <limits>
#include <ostream>
#include <type_traits>
#include <vector>

namespace Qor {
namespace Core {

namespace {

// Converts spans of time between units, fields and text, with a signed 64-bit count of 100 ns
// ticks, m_ticks, as the value behind them. Constructors and Assign scale a count to ticks through
// MultiplyAdd, and a result that does not fit goes to TickArithmetic::Overflowed, which raises an
// error. ParseString instead returns false: it reads unsigned fields, sums them with TicksOf and
// applies the sign last. GetElapsed, ToString and the stream operator only read the count.
constexpr int64 kTicksPerMicrosecond = 10;
constexpr int64 kTicksPerMillisecond = 10000;
constexpr int64 kTicksPerSecond = 10000000;
constexpr int64 kTicksPerMinute = 600000000;
constexpr int64 kTicksPerHour = 36000000000LL;
constexpr int64 kTicksPerDay = 864000000000LL;
constexpr int64 kNanosecondsPerTick = 100;

void RaiseInvalidUnits(Elapse::TimeUnits units)
{
    InvalidParameter("units", static_cast<int>(units)).RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Elapse", false);
}

// count * factor + addend in the type of count; false when it does not fit.
template <class Integer>
bool MultiplyAdd(Integer count, std::common_type_t<Integer> factor, std::common_type_t<Integer> addend,
                 std::common_type_t<Integer>& result)
{
    // common_type_t keeps the other parameters out of deduction, so Integer comes from count alone
    // and a plain 60 converts to it. The builtins store the wrapped value on overflow, so result
    // is usable only after true.
    return !__builtin_mul_overflow(count, factor, &result) && !__builtin_add_overflow(result, addend, &result);
}

int64 TicksPerUnit(Elapse::TimeUnits units)
{
    switch (units) {
    case Elapse::Microseconds: return kTicksPerMicrosecond;
    case Elapse::Milliseconds: return kTicksPerMillisecond;
    case Elapse::Seconds: return kTicksPerSecond;
    case Elapse::Minutes: return kTicksPerMinute;
    case Elapse::Hours: return kTicksPerHour;
    case Elapse::Days: return kTicksPerDay;
    default: return 1;
    }
}

// A field as strtoull reads it (leading white space, a sign, then digits; none give 0); false when
// it is negative or does not fit 64 bits.
bool ReadCount(const std::string& field, uint64& count)
{
    std::size_t at = field.find_first_not_of(" \t\n\v\f\r");
    const bool negative = at != std::string::npos && field[at] == '-';
    at = at != std::string::npos && (field[at] == '-' || field[at] == '+') ? at + 1 : at;
    count = 0;
    if (at == std::string::npos) {
        return true;
    }
    const char* const end = field.data() + field.size();
    const std::from_chars_result read = std::from_chars(field.data() + at, end, count);
    // Only overflow is tested: a field without digits fails with another code and stays 0, and
    // digits followed by other characters keep their value. "-0" passes, "-5" does not.
    return read.ec != std::errc::result_out_of_range && !(negative && count != 0);
}

// Nanoseconds to ticks, a partial tick counting as a whole one.
int64 TicksRoundedUp(int64 nanoseconds)
{
    const int64 ticks = nanoseconds / kNanosecondsPerTick;
    // Division truncates toward zero, which already rounds a negative count up: 150 gives 2 ticks,
    // -150 gives -1.
    return nanoseconds % kNanosecondsPerTick > 0 ? ticks + 1 : ticks;
}

struct ParsedFields {
    uint64 hours = 0, minutes = 0, seconds = 0, milliseconds = 0, microseconds = 0, nanoseconds = 0;
};

bool ReadSecondsPart(const std::string& part, ParsedFields& fields)
{
    std::vector<std::string> dots;
    StringTools::Split(part, ".", dots);
    if (dots.size() > 4) {
        // More than four parts are ignored, not refused: these fields stay 0, and targets is not
        // indexed past its end.
        return true;
    }
    // A dotted part is a whole count of its own unit, not a decimal fraction: in "2.5" the 5 means
    // 5 milliseconds.
    uint64* const targets[] = {&fields.seconds, &fields.milliseconds, &fields.microseconds, &fields.nanoseconds};
    for (size_t i = 0; i < dots.size(); ++i) {
        if (!ReadCount(dots[i], *targets[i])) {
            return false;
        }
    }
    return true;
}

bool ReadFields(const std::string& text, ParsedFields& fields)
{
    std::vector<std::string> colons;
    StringTools::Split(text, ":", colons);
    if (colons.size() == 2) {
        return ReadCount(colons[0], fields.minutes) && ReadSecondsPart(colons[1], fields);
    }
    if (colons.size() == 3) {
        return ReadCount(colons[0], fields.hours) && ReadCount(colons[1], fields.minutes) &&
               ReadSecondsPart(colons[2], fields);
    }
    // With more than three parts only the last is read: "1:2:3:4" gives 4 seconds.
    return ReadSecondsPart(colons.back(), fields);
}

// (nanoseconds + (microseconds + milliseconds * 1000) * 1000) / 100
// + (seconds + (minutes + hours * 60) * 60) * 10000000; false when it does not fit.
bool TicksOf(const ParsedFields& f, uint64& ticks)
{
    uint64 microseconds = 0, nanoseconds = 0, minutes = 0, seconds = 0;
    // "1:02.5" has minutes 1, seconds 2 and milliseconds 5: 5000000 ns give 50000 ticks, 62 s give
    // 620000000, together 620050000. Nanoseconds short of a full tick are dropped.
    return MultiplyAdd(f.milliseconds, 1000, f.microseconds, microseconds) &&
           MultiplyAdd(microseconds, 1000, f.nanoseconds, nanoseconds) &&
           MultiplyAdd(f.hours, 60, f.minutes, minutes) && MultiplyAdd(minutes, 60, f.seconds, seconds) &&
           MultiplyAdd(seconds, kTicksPerSecond, nanoseconds / kNanosecondsPerTick, ticks);
}

// Ticks * 100, exact where that fits 64 bits.
double NanosecondsOf(int64 ticks)
{
    int64 nanoseconds = 0;
    if (__builtin_mul_overflow(ticks, kNanosecondsPerTick, &nanoseconds)) {
        return static_cast<double>(ticks) * kNanosecondsPerTick;
    }
    return static_cast<double>(nanoseconds);
}

// An unsigned count as int64; one above the largest int64 overflows.
int64 SignedCount(unsigned long long count)
{
    if (count > static_cast<uint64>(std::numeric_limits<int64>::max())) {
        return TickArithmetic::Overflowed("Elapse::Elapse", true);
    }
    return static_cast<int64>(count);
}

} // namespace

int64 TickArithmetic::Overflowed(const char* operation, bool upward)
{
    Elapse::IntegerOverflow(operation).RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Elapse", false);
    // Serves callers when RaiseError returns: the end of the range on the side of the overflow.
    return upward ? std::numeric_limits<int64>::max() : std::numeric_limits<int64>::min();
}

Elapse::Elapse(int64 count, TimeUnits units)
{
    Assign(count, units);
}

Elapse::Elapse(std::int32_t count, TimeUnits units) : Elapse(static_cast<int64>(count), units) {}

Elapse::Elapse(long count, TimeUnits units) : Elapse(static_cast<int64>(count), units) {}

Elapse::Elapse(std::uint32_t count, TimeUnits units) : Elapse(static_cast<int64>(count), units) {}

Elapse::Elapse(unsigned long count, TimeUnits units) : Elapse(SignedCount(count), units) {}

Elapse::Elapse(unsigned long long count, TimeUnits units) : Elapse(SignedCount(count), units) {}

Elapse::Elapse(int64 hours, int64 minutes, int64 seconds, int64 nanoseconds)
{
    int64 totalMinutes = 0, totalSeconds = 0;
    // Nanoseconds are truncated to ticks here, where Assign rounds them up: 150 ns give 1 tick,
    // not 2. A failed step can leave a wrapped value in m_ticks, which the assignment below
    // replaces.
    if (!MultiplyAdd(hours, 60, minutes, totalMinutes) || !MultiplyAdd(totalMinutes, 60, seconds, totalSeconds) ||
        !MultiplyAdd(totalSeconds, kTicksPerSecond, nanoseconds / kNanosecondsPerTick, m_ticks)) {
        m_ticks = TickArithmetic::Overflowed("Elapse::Elapse", hours > 0);
    }
}

void Elapse::Assign(int64 count, TimeUnits units)
{
    // The test relies on Nanoseconds and Ticks being the ends of the enumeration. Invalid units
    // leave m_ticks as it was.
    if (units < Nanoseconds || units > Ticks) {
        RaiseInvalidUnits(units);
        return;
    }
    // Scaled in a local, so that an overflow does not disturb m_ticks.
    int64 ticks = 0;
    if (units == Nanoseconds) {
        ticks = TicksRoundedUp(count);
    } else if (!MultiplyAdd(count, TicksPerUnit(units), 0, ticks)) {
        TickArithmetic::Overflowed("Elapse::Assign", count > 0);
        return;
    }
    m_ticks = ticks;
}

double Elapse::GetElapsed(TimeUnits units) const
{
    switch (units) {
    case Nanoseconds: return NanosecondsOf(m_ticks);
    // Microseconds and Milliseconds divide as integers and give whole units truncated toward zero
    // (19999 ticks are 1 ms); from Seconds up to Days the division is in double and keeps the
    // fraction.
    case Microseconds: return static_cast<double>(m_ticks / kTicksPerMicrosecond);
    case Milliseconds: return static_cast<double>(m_ticks / kTicksPerMillisecond);
    case Seconds: return static_cast<double>(m_ticks) / kTicksPerSecond;
    case Minutes: return static_cast<double>(m_ticks) / kTicksPerMinute;
    case Hours: return static_cast<double>(m_ticks) / kTicksPerHour;
    case Days: return static_cast<double>(m_ticks) / kTicksPerDay;
    case Ticks: return static_cast<double>(m_ticks);
    }
    RaiseInvalidUnits(units);
    return 0.0;
}

std::string Elapse::ToString() const
{
    int64 wholeSeconds = m_ticks / kTicksPerSecond;
    int64 restNanoseconds = (m_ticks - wholeSeconds * kTicksPerSecond) * kNanosecondsPerTick;
    const bool negative = m_ticks < 0;
    if (negative) {
        wholeSeconds = -wholeSeconds;
        restNanoseconds = -restNanoseconds;
    }
    // "%02d:%02d:%02d.%03d.%03d.%03d", with a leading "-" for a negative span.
    const int fields[] = {static_cast<int>(wholeSeconds / 3600),           static_cast<int>(wholeSeconds % 3600 / 60),
                          static_cast<int>(wholeSeconds % 60),             static_cast<int>(restNanoseconds / 1000000),
                          static_cast<int>(restNanoseconds % 1000000 / 1000), static_cast<int>(restNanoseconds % 1000)};
    static const char separators[] = "::...";
    std::string text;
    text.reserve(32);
    if (negative) {
        text += '-';
    }
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            text += separators[i - 1];
        }
        AppendPadded(text, fields[i], i < 3 ? 2 : 3);
    }
    return text;
}

bool Elapse::ParseString(const std::string& text)
{
    std::string trimmed = StringTools::TrimWS(text);
    const bool negative = !trimmed.empty() && trimmed.front() == '-';
    // One leading minus covers the whole span; a second one stays in the text, and ReadCount
    // refuses it before a count other than 0.
    if (negative) {
        trimmed.erase(0, 1);
    }
    ParsedFields fields;
    uint64 ticks = 0;
    // The negative range reaches one tick further, to 2^63.
    const uint64 largest = static_cast<uint64>(std::numeric_limits<int64>::max()) + (negative ? 1 : 0);
    if (!ReadFields(trimmed, fields) || !TicksOf(fields, ticks) || ticks > largest) {
        return false;
    }
    // Negated while unsigned, since 2^63 has no positive int64. A failed parse has returned by now
    // and keeps the old span.
    m_ticks = negative ? static_cast<int64>(0 - ticks) : static_cast<int64>(ticks);
    return true;
}

std::ostream& operator<<(std::ostream& out, const Elapse& span)
{
    const int64 ticks = span.GetRawTimerTicks();
    // A negative span fails this and the later comparisons and is printed in nanoseconds.
    if (ticks >= kTicksPerMinute) {
        int64 seconds = ticks / kTicksPerSecond;
        if (seconds > 86400) {
            out << seconds / 86400 << ":";
            seconds %= 86400;
        }
        if (seconds > 3600) {
            out << seconds / 3600 << ":";
            seconds %= 3600;
        }
        // These parts are not padded: 3725 seconds give 1:2:5.
        return out << seconds / 60 << ":" << seconds % 60;
    }
    if (ticks >= kTicksPerSecond) {
        return out << span.GetElapsed(Elapse::Seconds) << " seconds";
    }
    const double nanoseconds = span.GetElapsed(Elapse::Nanoseconds);
    // The division is in double, so 15000 ticks print as 1.5 milliseconds; exactly 1 ms fails the
    // strict test and prints as 1000 microseconds.
    if (nanoseconds > 1000000) {
        return out << nanoseconds / 1000000 << " milliseconds";
    }
    if (nanoseconds > 1000) {
        return out << nanoseconds / 1000 << " microseconds";
    }
    return out << nanoseconds << " nanoseconds";
}

} // namespace Core
} // namespace Qor
