// Tests of Time: the clock, local dates in each test zone, the text form and the tick kinds.
#include "Infrastructure/QorCore/Time.h"

#include "Infrastructure/QorCore/LogManager.h"

#include "TestSupport/DebugCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

using Qor::Core::Elapse;
using Qor::Core::int64;
using Qor::Core::Time;

namespace {

// A tick is 100 ns, so a second holds ten million.
constexpr int64 kTicksPerSecond = 10000000;
// The 134774 days between the two origins, times 86400.
constexpr int64 kSecondsFrom1601To1970 = 11644473600LL;

int64 UtcTicks(int64 unixSeconds)
{
    // Moves the origin from 1970 to 1601 before scaling to ticks; UtcTicks(0) is
    // 116444736000000000.
    return (unixSeconds + kSecondsFrom1601To1970) * kTicksPerSecond;
}

// What the zone database says of each zone the tests run in.
struct ZoneFacts {
    // Compared with TZ character for character, so another spelling of the same zone is not
    // recognised.
    const char* zone;
    int64 offsetAugust1998;   // seconds east of UTC at local midnight, 23 August 1998
    int64 offsetDecember2004; // and at local midnight, 23 December 2004
    bool epochConvertible;    // local midnight of 1 January 1601 lies at or after 1601 UTC
    // Read only where epochConvertible is true; the other rows hold a filler 0.
    int64 epochTicks;
};

// West of UTC, midnight comes later than in UTC, so New York's epoch is positive: 4 h 56 min 2 s
// are 17762 seconds. East of UTC it would be negative, which the conversion refuses.
const ZoneFacts kZones[] = {
    {"UTC", 0, 0, true, 0},
    {"Europe/Berlin", 7200, 3600, false, 0},
    {"America/New_York", -14400, -18000, true, 17762 * kTicksPerSecond}, // LMT -4:56:02
    {"Asia/Kolkata", 19800, 19800, false, 0},
};

// Gives null when TZ is unset or names a zone outside the table, and the callers then skip. The
// pointer leads into a static table and stays valid.
const ZoneFacts* CurrentZone()
{
    const char* tz = std::getenv("TZ");
    for (const auto& facts : kZones) {
        // The null test must come first, because building a std::string from a null pointer is
        // undefined.
        if (tz && std::string(tz) == facts.zone) {
            return &facts;
        }
    }
    return nullptr;
}

} // namespace

TEST(TimeZones, LocalMidnightIsConvertedWithTheZonesOffset)
{
    const ZoneFacts* zone = CurrentZone();
    if (!zone) {
        GTEST_SKIP() << "TZ is not one of the zones with known facts";
    }
    // 903830400 is midnight UTC of that day. Berlin is 7200 s ahead, so its own midnight falls at
    // 903823200.
    EXPECT_EQ(Time(8, 23, 1998, Elapse()).GetRawTimerTicks(), UtcTicks(903830400 - zone->offsetAugust1998));
    // A winter date beside the summer one: a single fixed offset would fail in Berlin and New
    // York.
    EXPECT_EQ(Time(12, 23, 2004, Elapse()).GetRawTimerTicks(), UtcTicks(1103760000 - zone->offsetDecember2004));
}

// The epoch is built from a local date, so it differs between zones and cannot be formed where
// local midnight precedes the 1601 UTC origin.
TEST(TimeZones, EpochIsLocalMidnightOf1601WhereThatExists)
{
    const ZoneFacts* zone = CurrentZone();
    if (!zone) {
        GTEST_SKIP() << "TZ is not one of the zones with known facts";
    }
    if (zone->epochConvertible) {
        EXPECT_EQ(Time::GetEpoch().GetRawTimerTicks(), zone->epochTicks);
    } else {
        EXPECT_THROW(Time::GetEpoch(), Time::OsTimeApiError);
    }
}

TEST(TimeFields, DateConstructorGivesLocalMidnight)
{
    const struct {
        // 2000 is a leap year by the 400-year rule, and 9999 is the last year with four digits.
        int month, day, year;
    } dates[] = {{12, 23, 2004}, {8, 23, 1998}, {2, 29, 2000}, {2, 29, 2012}, {1, 1, 1970}, {12, 31, 9999}};
    for (const auto& d : dates) {
        const Time t(d.month, d.day, d.year, Elapse());
        EXPECT_EQ(t.Year(), d.year);
        EXPECT_EQ(t.Month(), d.month);
        EXPECT_EQ(t.Day(), d.day);
        EXPECT_EQ(t.Hour(), 0);
        EXPECT_EQ(t.Minute(), 0);
        EXPECT_EQ(t.Second(), 0);
        EXPECT_EQ(t.MilliSecond(), 0);
    }
}

// The arguments of the span are hours, minutes, seconds and nanoseconds, hence the factor on 123.
// The constructor taking a date and a span must agree with adding the span to local midnight.
TEST(TimeFields, SpanIsAddedAfterTheDate)
{
    const Elapse e(2, 33, 17, 123 * Time::NSEC_PER_MSEC);
    const Time t = Time(8, 23, 1998, Elapse()) + e;
    EXPECT_EQ(Time(8, 23, 1998, e), t);
    EXPECT_EQ(t.Hour(), 2);
    EXPECT_EQ(t.Minute(), 33);
    EXPECT_EQ(t.Second(), 17);
    EXPECT_EQ(t.MilliSecond(), 123);
}

// Impossible dates are refused, not carried into the next month. 1900 has no 29 February because
// centuries are leap years only when divisible by 400. The years 1600 and 30828 lie just outside
// the accepted range, even though 1 January 30828 would still fit in 64-bit ticks.
TEST(TimeFields, ImpossibleDatesRaiseOsTimeApiError)
{
    const struct {
        int month, day, year;
    } dates[] = {{2, 30, 2013}, {2, 29, 2013}, {2, 29, 1900}, {13, 1, 2014}, {0, 1, 2014}, {4, 31, 2014},
                 {1, 0, 2014},  {1, 1, 1600},  {1, 1, 30828}};
    for (const auto& d : dates) {
        EXPECT_THROW(Time(d.month, d.day, d.year, Elapse()), Time::OsTimeApiError)
            << d.month << "/" << d.day << "/" << d.year;
    }
}

TEST(TimeFields, OsTimeApiErrorCarriesTheSystemText)
{
    try {
        Time t(2, 30, 2013, Elapse());
        // Reached only if the constructor returns normally.
        FAIL() << "30 February accepted";
    } catch (const Time::OsTimeApiError& error) {
        // The whole text is compared, including the system's wording for EINVAL and the final
        // newline, so a C library with other wording fails here.
        EXPECT_STREQ(error.what(), "Call to operating system time API failed with error:\n Invalid argument\n");
        EXPECT_EQ(error.GetData(Qor::Core::AlertInfo::sLOG_NAME), "Qor.Core.Time");
        EXPECT_EQ(error.GetData(Qor::Core::AlertInfo::sCATEGORY), "OperatingSystem");
        EXPECT_EQ(error.GetSeverity(), Qor::Core::AlertInfo::eERROR);
    }
}

// Negative ticks can be stored and read back raw; the error comes only when calendar fields or
// text are asked for.
TEST(TimeFields, NegativeTicksCannotBeShown)
{
    const Time beforeOrigin(-1, Time::eGENERIC_TICKS);
    EXPECT_THROW(beforeOrigin.Year(), Time::OsTimeApiError);
    EXPECT_THROW(beforeOrigin.ToString(), Time::OsTimeApiError);
}

TEST(TimeFields, SubMillisecondFieldsAndRawReadings)
{
    // These ticks are 12.3456789 s: 12 whole seconds, 345 ms, 678 us, and a last 900 ns that no
    // field shows.
    const Time t(123456789, Time::eGENERIC_TICKS);
    EXPECT_EQ(t.MicroSecond(), 678);
    EXPECT_EQ(t.GetRawTimerTicks(), 123456789);
    EXPECT_EQ(t.GetRawNanoSeconds(), 12345678900LL);
    EXPECT_EQ(t.GetRawSeconds(), 12);
    // The largest tick count whose nanoseconds fit: 92233720368547758 * 100 ends in 5800, while
    // the limit ends in 5807. One tick more saturates at the limit and does not throw, unlike the
    // arithmetic in the TimeRange test.
    const int64 lastRepresentable = std::numeric_limits<int64>::max() / 100;
    EXPECT_EQ(Time(lastRepresentable, Time::eGENERIC_TICKS).GetRawNanoSeconds(), lastRepresentable * 100);
    EXPECT_EQ(Time(lastRepresentable + 1, Time::eGENERIC_TICKS).GetRawNanoSeconds(), std::numeric_limits<int64>::max());
    EXPECT_EQ(Time().GetRawNanoSeconds(), std::numeric_limits<int64>::max()); // today is past 1893
    EXPECT_EQ(Time(-lastRepresentable - 1, Time::eGENERIC_TICKS).GetRawNanoSeconds(), std::numeric_limits<int64>::min());
    // 9999 ticks are 0.9999 ms, which is cut to 0 and not rounded. The local zone does not matter,
    // because its offset is a whole number of seconds.
    EXPECT_EQ(Time(UtcTicks(0) + 9999, Time::ePLATFORM_TICKS).MilliSecond(), 0);
    EXPECT_EQ(Time(UtcTicks(0) + 10000, Time::ePLATFORM_TICKS).MilliSecond(), 1);
}

TEST(TimeFields, MonthNamesAndAbbreviations)
{
    const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
    const char* abbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month) {
        // Mid-month, so a zone shift of some hours could not move the date into a neighbouring
        // month.
        const Time t(month, 15, 2010, Elapse());
        EXPECT_EQ(t.MonthName(), names[month - 1]);
        EXPECT_EQ(t.MonthAbbreviation(), abbreviations[month - 1]);
    }
}

// Parsing and printing both use local time, so the texts must survive in whichever zone the test
// runs. The 2038 entry, read as UTC, is one second past the end of signed 32-bit Unix time.
TEST(TimeText, ToStringAndParseStringRoundTrip)
{
    const char* texts[] = {"2014/01/14 08:28:12.045", "1998/08/23 02:33:17.123", "2004/12/23 00:00:00.000",
                           "2038/01/19 03:14:08.999", "1970/01/01 00:00:00.000"};
    for (const char* text : texts) {
        Time t;
        ASSERT_TRUE(t.ParseString(text)) << text;
        EXPECT_EQ(t.ToString(), text);
    }
}

TEST(TimeText, ParseStringAgreesWithTheDateConstructor)
{
    Time t;
    // Blanks before the date and a newline after the time are accepted.
    ASSERT_TRUE(t.ParseString("  1998/08/23 02:33:17.123\n"));
    EXPECT_EQ(t, Time(8, 23, 1998, Elapse(2, 33, 17, 123 * Time::NSEC_PER_MSEC)));
    // The milliseconds may be left out and then count as zero.
    ASSERT_TRUE(t.ParseString("2014/01/14 08:28:12"));
    EXPECT_EQ(t, Time(1, 14, 2014, Elapse(8, 28, 12, 0)));
    // The digits after the point are a count of milliseconds, not a decimal fraction: .5 means 5
    // ms, not 500. Month, day, hour and minute may have a single digit.
    ASSERT_TRUE(t.ParseString("2014/1/4 8:2:12.5"));
    EXPECT_EQ(t, Time(1, 4, 2014, Elapse(8, 2, 12, 5 * Time::NSEC_PER_MSEC)));
}

// A text of the wrong shape returns false, while one of the right shape with impossible numbers
// throws, as the next test shows. Two blanks between date and time, or missing seconds, already
// count as a wrong shape.
TEST(TimeText, WrongShapesAreRefusedAndLeaveTheValue)
{
    const char* texts[] = {"2014/01/14", "2014-01-14 08:28:12", "2014/01/14  08:28:12", "1998/0//23 02:33:17.123",
                           "2014/01/14 08:28", "", "2014/01/14 08:28:12:01", "a b c"};
    const Time original(5, 6, 2007, Elapse(1, 2, 3, 0));
    for (const char* text : texts) {
        Time t = original;
        EXPECT_FALSE(t.ParseString(text)) << text;
        EXPECT_EQ(t, original) << text;
    }
}

TEST(TimeText, ImpossibleNumbersRaiseAndLeaveTheValue)
{
    // 4294969297 is 2^32 + 2001, so a year cut to 32 bits would pass as 2001. A second of 60 is
    // refused too, which rules out leap seconds, and 1000 is one past the largest millisecond.
    const char* texts[] = {"2013/02/30 00:00:00",  "2014/13/01 00:00:00",         "2014/01/14 24:00:00",
                           "2014/01/14 23:60:00",  "2014/01/14 23:59:60",         "2014/01/14 23:59:59.1000",
                           "1600/12/31 23:59:59",  "4294969297/01/01 00:00:00",   "2014/00/01 00:00:00"};
    const Time original(5, 6, 2007, Elapse());
    for (const char* text : texts) {
        // A fresh copy for each text, so that a value changed by one failure cannot hide behind
        // the next.
        Time t = original;
        EXPECT_THROW(t.ParseString(text), Time::OsTimeApiError) << text;
        EXPECT_EQ(t, original) << text;
    }
}

TEST(TimeText, StreamWritesToString)
{
    const Time t(3, 9, 2011, Elapse(13, 14, 15, 16 * Time::NSEC_PER_MSEC));
    std::ostringstream out;
    out << t;
    EXPECT_EQ(out.str(), t.ToString());
    // The literal pins the zero padding: month 3 prints as 03 and 16 ms as 016.
    EXPECT_EQ(out.str(), "2011/03/09 13:14:15.016");
}

TEST(TimeClock, NowMovesForwardAndDeadlinesCountDown)
{
    // A Time built from a span alone is the current time plus that span, so this lies five seconds
    // in the past.
    const Time before(Elapse(-5, Elapse::Seconds));
    const Time now;
    // At least, not exactly: the clock runs on between the two constructions.
    EXPECT_GE(now - before, Elapse(5, Elapse::Seconds));
    EXPECT_GE(before.TimeSince(), Elapse(5, Elapse::Seconds));
    const Time deadline(Elapse(2, Elapse::Seconds));
    EXPECT_LE(deadline.TimeLeft(), Elapse(2, Elapse::Seconds));
    // A deadline that has passed gives a negative span, not zero.
    EXPECT_LT(before.TimeLeft(), Elapse());
    EXPECT_GT(now, Time(8, 23, 1998, Elapse()));
    // Without a year the constructor takes the current one.
    EXPECT_EQ(Time(1, 1, Elapse()).Year(), now.Year());
}

TEST(TimeArithmetic, SpansAddAndSubtractExactly)
{
    const Time t(8, 23, 1998, Elapse());
    const Elapse e(2, 33, 17, 123 * Time::NSEC_PER_MSEC);
    // One tick is the hard case. The 1998 value is about 1.25e17 ticks, where neighbouring doubles
    // lie 16 apart, so a sum made in floating point would lose it.
    EXPECT_EQ(t + Elapse(1, Elapse::Ticks) - t, Elapse(1, Elapse::Ticks));
    EXPECT_EQ(t + e - e, t);
    EXPECT_EQ((t + e) - t, e);
    Time u = t;
    // The compound operator must return the object itself, not a copy.
    EXPECT_EQ(&(u += e), &u);
    EXPECT_EQ(u, t + e);
    u -= e;
    EXPECT_EQ(u, t);
    EXPECT_EQ(t.Compare(t + e), -1);
    EXPECT_EQ((t + e).Compare(t), 1);
    // u has had e added and taken away again, so it equals t once more.
    EXPECT_EQ(t.Compare(u), 0);
    EXPECT_TRUE(t < t + e && t <= u && t + e > t && t >= u && t != t + e && t == u);
}

// Seconds count from local midnight, so Time(int64(0)) is the Unix epoch only where the zone's
// offset was zero then. Tick kinds count from 1601 UTC and add no such base, which is why
// assigning 42 ticks reads back as 42.
TEST(TimeKinds, WholeSecondsCountFromLocalMidnight1970)
{
    const Time base(1, 1, 1970, Elapse());
    EXPECT_EQ(Time(int64(0)), base);
    EXPECT_EQ(Time(int64(3)) - base, Elapse(3, Elapse::Seconds));
    EXPECT_EQ(Time(-7, Time::eWHOLE_SECONDS), base - Elapse(7, Elapse::Seconds));
    Time t;
    t = int64(60);
    EXPECT_EQ(t, base + Elapse(1, Elapse::Minutes));
    t.Assign(5, Time::eWHOLE_SECONDS);
    EXPECT_EQ(t, Time(int64(5)));
    t.Assign(42, Time::eGENERIC_TICKS);
    EXPECT_EQ(t.GetRawTimerTicks(), 42);
    EXPECT_EQ(Time::GetPlatformTimeInfo(), Time::ePLATFORM_TICKS);
}

TEST(TimeKinds, UnknownKindIsReportedAndLeavesTheValue)
{
    // Made before the Assign call, so that it is listening when the assertion is reported.
    const TestSupport::DebugCapture capture;
    Time t(42, Time::eGENERIC_TICKS);
    t.Assign(99, static_cast<Time::EPlatformTimeInfo>(3));
    EXPECT_EQ(t.GetRawTimerTicks(), 42);
    EXPECT_TRUE(capture.ReportedAssertion("false")) << capture.Text();
}

TEST(TimeKinds, TickSizesAndConversions)
{
    const auto unknown = static_cast<Time::EPlatformTimeInfo>(3);
    EXPECT_EQ(Qor::Core::GetTimeTickSize_ns(Time::eGENERIC_TICKS), 100u);
    EXPECT_EQ(Qor::Core::GetTimeTickSize_ns(Time::ePLATFORM_TICKS), 100u);
    EXPECT_EQ(Qor::Core::GetTimeTickSize_ns(Time::eWHOLE_SECONDS), 1000000000u);
    // Zero marks a kind without a known size, so a caller must check it before dividing.
    EXPECT_EQ(Qor::Core::GetTimeTickSize_ns(unknown), 0u);
    // Only the unit changes, 3 * 10000000; the 1970 base that Time adds to whole seconds is left
    // out.
    EXPECT_EQ(Qor::Core::ConvertTimerTicksToCurrentPlatform(3, Time::eWHOLE_SECONDS), 30000000);
    EXPECT_EQ(Qor::Core::ConvertTimerTicksToCurrentPlatform(3, Time::eGENERIC_TICKS), 3);
    EXPECT_EQ(Qor::Core::ConvertTimerTicksToCurrentPlatform(-3, Time::ePLATFORM_TICKS), -3);
    EXPECT_EQ(Qor::Core::ConvertTimerTicksToCurrentPlatform(3, unknown), 0);
}

TEST(TimeRange, ResultsBeyondSixtyFourBitsOfTicksRaiseAndLeaveTheValue)
{
    const int64 maxTicks = std::numeric_limits<int64>::max();
    const int64 minTicks = std::numeric_limits<int64>::min();
    const Time latest(maxTicks, Time::eGENERIC_TICKS);
    const Time earliest(minTicks, Time::eGENERIC_TICKS);
    const Elapse tick(1, Elapse::Ticks);
    // Going one tick past either end throws; it neither wraps nor saturates.
    EXPECT_THROW(latest + tick, Elapse::IntegerOverflow);
    EXPECT_THROW(earliest - tick, Elapse::IntegerOverflow);
    // The distance between the two extremes is 2^64 - 1 ticks, which needs more than 64 signed
    // bits.
    EXPECT_THROW(latest - earliest, Elapse::IntegerOverflow);
    EXPECT_THROW(earliest.TimeSince(), Elapse::IntegerOverflow);
    EXPECT_THROW(Time(Elapse(maxTicks, Elapse::Ticks)), Elapse::IntegerOverflow);
    EXPECT_THROW(Time(1, 1, 2000, Elapse(maxTicks, Elapse::Ticks)), Elapse::IntegerOverflow);
    // 922337203685 s scale to about 9.22337203685e18 ticks, which still fits; adding roughly
    // 1.16e17 for the base does not.
    EXPECT_THROW(Time(maxTicks / 10000000), Elapse::IntegerOverflow); // the sum with the base overflows
    EXPECT_THROW(Time(maxTicks / 1000, Time::eWHOLE_SECONDS), Elapse::IntegerOverflow); // the product does
    EXPECT_THROW(Qor::Core::ConvertTimerTicksToCurrentPlatform(maxTicks / 1000, Time::eWHOLE_SECONDS),
                 Elapse::IntegerOverflow);

    Time t(42, Time::eGENERIC_TICKS);
    EXPECT_THROW(t += Elapse(maxTicks, Elapse::Ticks), Elapse::IntegerOverflow);
    // Subtracting the minimum means adding 2^63, which no int64 can hold even before the 42
    // counts.
    EXPECT_THROW(t -= Elapse(minTicks, Elapse::Ticks), Elapse::IntegerOverflow);
    EXPECT_THROW(t = minTicks / 1000, Elapse::IntegerOverflow);
    EXPECT_THROW(t = maxTicks / 10000000, Elapse::IntegerOverflow);
    EXPECT_THROW(t.Assign(maxTicks, Time::eWHOLE_SECONDS), Elapse::IntegerOverflow);
    // The result must be computed and checked before it is stored, or one of the five failed
    // changes above would show here.
    EXPECT_EQ(t.GetRawTimerTicks(), 42);
    // The limit itself is a valid value and can be reached by arithmetic.
    EXPECT_EQ((latest - tick + tick).GetRawTimerTicks(), maxTicks);
}

TEST(TimeText, ToStringStillWorksOnAThreadLeftRunningAtExit)
{
    // The exit handlers run while the thread converts; AddressSanitizer sees a destroyed zone state.
    EXPECT_EXIT(
        {
            std::atomic<bool> converting{false};
            std::thread([&converting] {
                // Built inside the thread, so the loop depends on no object that the exit
                // destroys.
                const Time instant(UtcTicks(1389688092), Time::eGENERIC_TICKS);
                for (;;) {
                    if (instant.ToString().empty()) {
                        // Ends the child at once with a code the test does not expect, without
                        // running the exit handlers.
                        std::_Exit(1);
                    }
                    // Tells the main thread that at least one conversion is complete, so the exit
                    // begins with the zone state already built. The flag outlives the reference to
                    // it, since std::exit does not unwind the stack.
                    converting = true;
                }
            }).detach();
            while (!converting) {
                // Gives the converting thread a chance to run, even on a single processor.
                std::this_thread::yield();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TimeText, ToStringShowsTheZoneInForceAtTheCall)
{
    // A child process whose log writer is stopped first, so that no other thread reads the
    // environment while TZ changes.
    EXPECT_EXIT(
        {
            Qor::Core::LogManager::Instance()->SetBufferingMode(false);
            const Time instant(UtcTicks(1389688092), Time::eGENERIC_TICKS);
            setenv("TZ", "UTC", 1);
            const std::string utc = instant.ToString();
            setenv("TZ", "Asia/Kolkata", 1);
            const std::string kolkata = instant.ToString();
            setenv("TZ", "UTC", 1);
            const std::string utcAgain = instant.ToString();
            // Zone file paths that differ only after their first 300 characters.
            std::string longPath = ":/usr/share/zoneinfo";
            for (int step = 0; step < 150; ++step) {
                // A "/." step leaves the directory unchanged, so 150 of them add 300 characters
                // and still name the same file. Comparing only a shortened copy of TZ would take
                // the UTC path for the Kolkata one and keep showing 13:58:12 where 08:28:12 is
                // due.
                longPath += "/.";
            }
            setenv("TZ", (longPath + "/Asia/Kolkata").c_str(), 1);
            const std::string longKolkata = instant.ToString();
            setenv("TZ", (longPath + "/UTC").c_str(), 1);
            const std::string longUtc = instant.ToString();
            std::exit(utc == "2014/01/14 08:28:12.000" && kolkata == "2014/01/14 13:58:12.000" && utcAgain == utc &&
                              longKolkata == kolkata && longUtc == utc
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
