// Time.cpp - points in time: the clock, local-time fields and the text form.
#include "Infrastructure/QorCore/Time.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/StringTools.h"
#include "Platform/Clock.h"
#include "Platform/LoadOrder.h"
#include "Platform/UpwardCalls.h"
#include "Time/PaddedDigits.h"
#include "Infrastructure/QorCore/WindowsErrorMessage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <vector>

namespace Qor {
namespace Core {

namespace {

// Holds a point in time as one signed count of 100 ns ticks and converts it to local calendar
// fields, seconds and text on demand. Constructors and ParseString turn local fields into UTC
// ticks through the platform layer, while the field getters and ToString take the opposite path.
// Failed conversions raise OsTimeApiError; sums that leave 64 bits go to TickArithmetic. Where a
// raise returns instead of throwing, the code carries on with a fallback such as zero fields or
// the old tick count.
constexpr int64 kTicksPerSecond = 10000000;
constexpr int64 kTicksPerMillisecond = 10000;

// The message comes from the last system error, so this has to run straight after the failed
// conversion, before another call can replace that error.
void RaiseOsTimeApiError()
{
    Time::OsTimeApiError(MSWindows::GetLastErrorMessage()).RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Time", false);
}

// The local fields of UTC ticks; zeros when the conversion failed and the error was not thrown.
Platform::CalendarFields LocalFieldsOf(int64 ticks)
{
    Platform::CalendarFields fields{};
    if (!Platform::UtcTicksToLocal(ticks, fields)) {
        RaiseOsTimeApiError();
    }
    return fields;
}

// Local fields to UTC ticks; `ticks` is left unchanged on failure.
bool ToUtcTicks(const Platform::CalendarFields& local, int64& ticks)
{
    if (!Platform::LocalToUtcTicks(local, ticks)) {
        RaiseOsTimeApiError();
        return false;
    }
    return true;
}

// Takes month, day, year but fills the fields year first. A failed conversion leaves the initial
// 0, which is then returned as the tick count.
int64 LocalMidnight(int month, int day, int year)
{
    int64 ticks = 0;
    ToUtcTicks({year, month, day, 0, 0, 0, 0}, ticks);
    return ticks;
}

// Local midnight of 1 January 1970, taken at the first use (in the zone of that moment).
int64 BaseInstant()
{
    static const int64 base = LocalMidnight(1, 1, 1970);
    return base;
}

int64 Now()
{
    return Platform::RealtimeTicks();
}

// A date or time field (its leading decimal digits); values beyond int become INT_MAX, which the
// conversion refuses.
int ReadField(const std::string& field)
{
    return static_cast<int>(std::min<uint64>(std::strtoull(field.c_str(), nullptr, 10), INT_MAX));
}

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* MonthText(int month, const char* const (&texts)[12], const char* invalid)
{
    // The range check also catches month 0, which LocalFieldsOf gives after a failed conversion;
    // without it the index would be -1.
    return month >= 1 && month <= 12 ? texts[month - 1] : invalid;
}

} // namespace

Time::Time() : m_ticks(Now()) {}

Time::Time(const Elapse& fromNow) : m_ticks(TickArithmetic::Add(Now(), fromNow.GetRawTimerTicks(), "Time::Time")) {}

// The year is the local one at the time of the call, so the same month and day name a different
// instant after New Year.
Time::Time(int month, int day, const Elapse& offset) : Time(month, day, LocalFieldsOf(Now()).year, offset) {}

// The offset is added as elapsed ticks after midnight has become UTC. On a day when clocks go
// forward an hour in the morning, an offset of 12 hours therefore reads 13:00 local time.
Time::Time(int month, int day, int year, const Elapse& offset)
    : m_ticks(TickArithmetic::Add(LocalMidnight(month, day, year), offset.GetRawTimerTicks(), "Time::Time"))
{
}

Time::Time(int64 seconds)
{
    *this = seconds;
}

// Counts seconds from BaseInstant, the local midnight, so 1 means 10000000 ticks after it.
Time& Time::operator=(int64 seconds)
{
    int64 ticks = 0;
    // The product is checked before the base is added to it, and m_ticks is written only after
    // both steps succeed, so a refused count leaves the time as it was.
    if (__builtin_mul_overflow(seconds, kTicksPerSecond, &ticks) ||
        __builtin_add_overflow(BaseInstant(), ticks, &ticks)) {
        TickArithmetic::Overflowed("Time::operator=", seconds > 0);
        return *this;
    }
    m_ticks = ticks;
    return *this;
}

Time::Time(int64 count, EPlatformTimeInfo kind)
{
    Assign(count, kind);
}

// Both tick kinds are stored as they are, while whole seconds go through operator= and so count
// from BaseInstant. An unknown kind asserts and leaves m_ticks alone.
void Time::Assign(int64 count, EPlatformTimeInfo kind)
{
    switch (kind) {
    case eGENERIC_TICKS:
    case ePLATFORM_TICKS: m_ticks = count; return;
    case eWHOLE_SECONDS: *this = count; return;
    }
    QOR_ASSERT(false);
}

// This is midnight in the local zone, so its tick count depends on the zone's offset.
Time Time::GetEpoch()
{
    return Time(1, 1, 1601, Elapse());
}

// Time() reads the clock here, so the result shrinks from call to call and turns negative once
// this time has passed; TimeSince has the opposite sign.
Elapse Time::TimeLeft() const
{
    return *this - Time();
}

Elapse Time::TimeSince() const
{
    return Time() - *this;
}

// Saturates instead of wrapping. 64 bits hold about 292 years of nanoseconds, so tick counts
// beyond roughly 9.2e16 either way give the largest or smallest int64.
int64 Time::GetRawNanoSeconds() const
{
    int64 nanoseconds = 0;
    if (__builtin_mul_overflow(m_ticks, int64(100), &nanoseconds)) {
        return m_ticks < 0 ? std::numeric_limits<int64>::min() : std::numeric_limits<int64>::max();
    }
    return nanoseconds;
}

// Converts afresh on each call, as the other calendar getters do. ToString converts once and takes
// all its fields from that result.
int Time::Year() const
{
    return LocalFieldsOf(m_ticks).year;
}

int Time::Month() const
{
    return LocalFieldsOf(m_ticks).month;
}

int Time::Day() const
{
    return LocalFieldsOf(m_ticks).day;
}

int Time::Hour() const
{
    return LocalFieldsOf(m_ticks).hour;
}

int Time::Minute() const
{
    return LocalFieldsOf(m_ticks).minute;
}

int Time::Second() const
{
    return LocalFieldsOf(m_ticks).second;
}

int Time::MilliSecond() const
{
    return LocalFieldsOf(m_ticks).millisecond;
}

// The microseconds within the current millisecond, not within the second, taken from the ticks
// without a local conversion. For 12345678 ticks the remainder is 5678, and 5678 * 100 / 1000
// gives 567.
int Time::MicroSecond() const
{
    return static_cast<int>(m_ticks % kTicksPerMillisecond * 100 / 1000);
}

std::string Time::MonthName() const
{
    return MonthText(Month(), kMonthNames, "Invalid");
}

std::string Time::MonthAbbreviation() const
{
    return MonthText(Month(), kMonthAbbreviations, "???");
}

std::string Time::ToString() const
{
    const Platform::CalendarFields f = LocalFieldsOf(m_ticks);
    // "%04d/%02d/%02d %02d:%02d:%02d.%03d"
    std::string text;
    // The usual text with a four-digit year has 23 characters, so it is built without growing the
    // string.
    text.reserve(24);
    AppendPadded(text, f.year, 4);
    text += '/';
    AppendPadded(text, f.month, 2);
    text += '/';
    AppendPadded(text, f.day, 2);
    text += ' ';
    AppendPadded(text, f.hour, 2);
    text += ':';
    AppendPadded(text, f.minute, 2);
    text += ':';
    AppendPadded(text, f.second, 2);
    text += '.';
    AppendPadded(text, f.millisecond, 3);
    return text;
}

// Accepts the form ToString writes, such as "2024/03/05 14:07:09.250", and also a clock without
// milliseconds. A wrong number of pieces returns false before m_ticks is touched, and a refused
// conversion leaves it unchanged too.
bool Time::ParseString(const std::string& text)
{
    using StringTools::Split;
    std::vector<std::string> halves, date, clock, seconds;
    // The order matters: halves[0] and halves[1] may be read only once the first split has given
    // two pieces.
    if (Split(StringTools::TrimWS(text), " ", halves) != 2 || Split(halves[0], "/", date) != 3 ||
        Split(halves[1], ":", clock) != 3) {
        return false;
    }
    // The digits after the dot are a whole count of milliseconds, so ".250" is 250. Without
    // exactly one dot, the seconds are the leading digits of clock[2] and the milliseconds are 0.
    const bool withMilliseconds = Split(clock[2], ".", seconds) == 2;
    const Platform::CalendarFields local{ReadField(date[0]),  ReadField(date[1]),
                                         ReadField(date[2]),  ReadField(clock[0]),
                                         ReadField(clock[1]), ReadField(withMilliseconds ? seconds[0] : clock[2]),
                                         withMilliseconds ? ReadField(seconds[1]) : 0};
    return ToUtcTicks(local, m_ticks);
}

std::ostream& operator<<(std::ostream& out, const Time& time)
{
    return out << time.ToString();
}

std::uint32_t GetTimeTickSize_ns(Time::EPlatformTimeInfo kind)
{
    switch (kind) {
    case Time::eGENERIC_TICKS:
    case Time::ePLATFORM_TICKS: return 100;
    case Time::eWHOLE_SECONDS: return 1000000000;
    }
    return 0;
}

// Only scales the count and adds no base instant, unlike Assign. One second is 1000000000 / 100 =
// 10000000 ticks; an unknown kind has size 0 and so gives 0.
int64 ConvertTimerTicksToCurrentPlatform(int64 count, Time::EPlatformTimeInfo kind)
{
    if (kind == Time::eGENERIC_TICKS || kind == Time::ePLATFORM_TICKS) {
        return count;
    }
    int64 ticks = 0;
    if (__builtin_mul_overflow(count, static_cast<int64>(GetTimeTickSize_ns(kind) / 100), &ticks)) {
        return TickArithmetic::Overflowed("ConvertTimerTicksToCurrentPlatform", count > 0);
    }
    return ticks;
}

namespace {

// Alerts are stamped with the time's text form.
class TimeStampProvider final : public Platform::TimeStampSource {
public:
    std::string Now() override { return Time().ToString(); }
};

// Registers the provider under the TimeStampSource interface, so its users can get a stamp without
// knowing Time.
QOR_INIT_FUNCTION(HOOKS) void PublishTimeStampSource()
{
    Platform::PublishProvider<Platform::TimeStampSource, TimeStampProvider>();
}

} // namespace

} // namespace Core
} // namespace Qor
