// Elapse.cpp - unit conversions and text forms of spans of time.
#include "Infrastructure/QorCore/Elapse.h"

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Error.h"

#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/StringTools.h"

#include <cstdlib>
#include <ostream>
#include <vector>

namespace Qor {
namespace Core {

namespace {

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

// The leading decimal digits of a field; none give 0.
uint64 ReadCount(const std::string& field)
{
    return std::strtoull(field.c_str(), nullptr, 10);
}

// Nanoseconds to ticks, a partial tick counting as a whole one.
int64 TicksRoundedUp(int64 nanoseconds)
{
    const int64 ticks = nanoseconds / kNanosecondsPerTick;
    return nanoseconds % kNanosecondsPerTick > 0 ? ticks + 1 : ticks;
}

struct ParsedFields {
    uint64 hours = 0, minutes = 0, seconds = 0, milliseconds = 0, microseconds = 0, nanoseconds = 0;
};

void ReadSecondsPart(const std::string& part, ParsedFields& fields)
{
    std::vector<std::string> dots;
    StringTools::Split(part, ".", dots);
    if (dots.size() > 4) {
        return;
    }
    uint64* const targets[] = {&fields.seconds, &fields.milliseconds, &fields.microseconds, &fields.nanoseconds};
    for (size_t i = 0; i < dots.size(); ++i) {
        *targets[i] = ReadCount(dots[i]);
    }
}

ParsedFields ReadFields(const std::string& text)
{
    ParsedFields fields;
    std::vector<std::string> colons;
    StringTools::Split(text, ":", colons);
    ReadSecondsPart(colons.back(), fields);
    if (colons.size() == 2) {
        fields.minutes = ReadCount(colons[0]);
    } else if (colons.size() == 3) {
        fields.hours = ReadCount(colons[0]);
        fields.minutes = ReadCount(colons[1]);
    }
    return fields;
}

// Unsigned arithmetic: absurdly wide fields wrap instead of overflowing a signed count.
uint64 TicksOf(const ParsedFields& f)
{
    const uint64 subSecondNanoseconds = f.nanoseconds + (f.microseconds + f.milliseconds * 1000) * 1000;
    return subSecondNanoseconds / kNanosecondsPerTick + (f.seconds + (f.minutes + f.hours * 60) * 60) * kTicksPerSecond;
}

} // namespace

Elapse::Elapse(int64 count, TimeUnits units)
{
    Assign(count, units);
}

Elapse::Elapse(std::int32_t count, TimeUnits units) : Elapse(static_cast<int64>(count), units) {}

Elapse::Elapse(long count, TimeUnits units) : Elapse(static_cast<int64>(count), units) {}

Elapse::Elapse(std::uint32_t count, TimeUnits units) : Elapse(static_cast<int64>(count), units) {}

Elapse::Elapse(int64 hours, int64 minutes, int64 seconds, int64 nanoseconds)
    : m_ticks(((hours * 60 + minutes) * 60 + seconds) * kTicksPerSecond + nanoseconds / kNanosecondsPerTick)
{
}

void Elapse::Assign(int64 count, TimeUnits units)
{
    switch (units) {
    case Nanoseconds: m_ticks = TicksRoundedUp(count); return;
    case Microseconds: m_ticks = count * kTicksPerMicrosecond; return;
    case Milliseconds: m_ticks = count * kTicksPerMillisecond; return;
    case Seconds: m_ticks = count * kTicksPerSecond; return;
    case Minutes: m_ticks = count * kTicksPerMinute; return;
    case Hours: m_ticks = count * kTicksPerHour; return;
    case Days: m_ticks = count * kTicksPerDay; return;
    case Ticks: m_ticks = count; return;
    }
    RaiseInvalidUnits(units);
}

double Elapse::GetElapsed(TimeUnits units) const
{
    switch (units) {
    case Nanoseconds: return static_cast<double>(m_ticks * kNanosecondsPerTick);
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
    std::string text;
    return FormatString(text, negative ? "-%02d:%02d:%02d.%03d.%03d.%03d" : "%02d:%02d:%02d.%03d.%03d.%03d",
                 static_cast<int>(wholeSeconds / 3600), static_cast<int>(wholeSeconds % 3600 / 60),
                 static_cast<int>(wholeSeconds % 60), static_cast<int>(restNanoseconds / 1000000),
                 static_cast<int>(restNanoseconds % 1000000 / 1000), static_cast<int>(restNanoseconds % 1000));
}

bool Elapse::ParseString(const std::string& text)
{
    std::string trimmed = StringTools::TrimWS(text);
    const bool negative = !trimmed.empty() && trimmed.front() == '-';
    if (negative) {
        trimmed.erase(0, 1);
    }
    const uint64 ticks = TicksOf(ReadFields(trimmed));
    m_ticks = static_cast<int64>(negative ? 0 - ticks : ticks);
    return true;
}

std::ostream& operator<<(std::ostream& out, const Elapse& span)
{
    const int64 ticks = span.GetRawTimerTicks();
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
        return out << seconds / 60 << ":" << seconds % 60;
    }
    if (ticks >= kTicksPerSecond) {
        return out << span.GetElapsed(Elapse::Seconds) << " seconds";
    }
    const double nanoseconds = span.GetElapsed(Elapse::Nanoseconds);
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
