// Tests of Elapse: unit conversions, arithmetic, comparison and both text forms.
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Error.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using Qor::Core::Elapse;
using Qor::Core::int64;

namespace {

// These tests pin Elapse down as a signed 64-bit count of 100-nanosecond ticks. Spans are built
// from counts and units, combined, compared, written as text and parsed back, and are mostly
// checked through their raw tick count. Construction, assignment and arithmetic that leave the
// range raise IntegerOverflow, while ParseString returns false; in both cases a span that already
// has a value must keep it. Larger sets of cases are tables walked by a loop, and the tests share
// only constants, so they can run in any order.
struct TickCase {
    Elapse span;
    int64 ticks;
    const char* what;
};

} // namespace

TEST(ElapseConstruction, CountsBecomeTicks)
{
    // Two rounding rules meet here. A count of nanoseconds goes up to the next tick, so 101 gives
    // 2 and -150 gives -1, while the four-number form drops what is less than a tick, so 150 gives
    // 1. Its parts may differ in sign: 1 hour and -30 minutes make 30 minutes, or 18000000000
    // ticks.
    const TickCase cases[] = {
        {Elapse(), 0, "default"},
        {Elapse(1, Elapse::Nanoseconds), 1, "1 ns rounds up to a tick"},
        {Elapse(100, Elapse::Nanoseconds), 1, "100 ns"},
        {Elapse(101, Elapse::Nanoseconds), 2, "101 ns rounds up"},
        {Elapse(150, Elapse::Nanoseconds), 2, "150 ns rounds up"},
        {Elapse(-150, Elapse::Nanoseconds), -1, "negative nanoseconds round toward positive infinity"},
        {Elapse(1, Elapse::Microseconds), 10, "1 us"},
        {Elapse(3, Elapse::Milliseconds), 30000, "3 ms"},
        {Elapse(-2, Elapse::Seconds), -20000000, "negative seconds"},
        {Elapse(2, Elapse::Minutes), 1200000000, "2 min"},
        {Elapse(1, Elapse::Hours), 36000000000LL, "1 h"},
        {Elapse(10675199, Elapse::Days), 10675199LL * 864000000000LL, "largest day count"},
        {Elapse(7, Elapse::Ticks), 7, "ticks"},
        {Elapse(0, 0, 0, 150), 1, "h:m:s:ns truncates the nanoseconds"},
        {Elapse(0, 0, 0, -150), -1, "h:m:s:ns truncates toward zero"},
        {Elapse(1, 0, 0, 0), 36000000000LL, "one hour"},
        {Elapse(0, 90, 0, 0), 54000000000LL, "90 minutes"},
        {Elapse(1, -30, 0, 0), 18000000000LL, "negative minutes"},
        {Elapse(1, 2, 3, 4), 37230000000LL, "1:02:03 and 4 ns"},
    };
    for (const auto& c : cases) {
        // Compares raw ticks instead of two Elapse objects, so that an error in the conversion
        // cannot cancel itself out.
        EXPECT_EQ(c.span.GetRawTimerTicks(), c.ticks) << c.what;
    }
}

TEST(ElapseConstruction, IntegerTypesOfAllWidthsResolve)
{
    // Each width has to pick a constructor without ambiguity, so part of this test is that it
    // compiles at all.
    const int i = 5;
    const long l = 5;
    const long long ll = 5;
    const unsigned int u = 5;
    EXPECT_EQ(Elapse(i, Elapse::Seconds), Elapse(5, Elapse::Seconds));
    EXPECT_EQ(Elapse(l, Elapse::Seconds), Elapse(5, Elapse::Seconds));
    EXPECT_EQ(Elapse(ll, Elapse::Seconds), Elapse(5, Elapse::Seconds));
    EXPECT_EQ(Elapse(u, Elapse::Seconds), Elapse(5, Elapse::Seconds));
    EXPECT_EQ(Elapse(-1, Elapse::Seconds).GetRawTimerTicks(), -10000000);
    // The largest 32-bit unsigned count must be widened, not reinterpreted: times 10000 it gives
    // 42949672950000 ticks, where a signed 32-bit reading would be -1 ms.
    EXPECT_EQ(Elapse(4294967295U, Elapse::Milliseconds).GetRawTimerTicks(), 42949672950000LL);
    // A bare integer converts implicitly and counts as seconds.
    const Elapse implicitSeconds = 3;
    EXPECT_EQ(implicitSeconds, Elapse(3, Elapse::Seconds));
}

TEST(ElapseConstruction, SizesAndEveryOtherIntegerTypeResolve)
{
    // Only its size is of interest, as a count of the type that containers return.
    const std::vector<int> values(5);
    const Elapse five(5, Elapse::Seconds);
    EXPECT_EQ(Elapse(values.size(), Elapse::Seconds), five);
    EXPECT_EQ(Elapse(std::size_t{5}, Elapse::Seconds), five);
    EXPECT_EQ(Elapse(std::uint64_t{5}, Elapse::Seconds), five);
    EXPECT_EQ(Elapse(std::int64_t{5}, Elapse::Seconds), five);
    EXPECT_EQ(Elapse(5UL, Elapse::Seconds), five);
    EXPECT_EQ(Elapse(5ULL, Elapse::Seconds), five);
    EXPECT_EQ(Elapse(static_cast<short>(5), Elapse::Seconds), five);
    EXPECT_EQ(Elapse(static_cast<unsigned short>(5), Elapse::Seconds), five);
    EXPECT_EQ(Elapse(static_cast<signed char>(5), Elapse::Seconds), five);
    // Half of the largest unsigned value, rounded down, is 2^63 - 1, the last count that fits a
    // signed 64-bit tick.
    EXPECT_EQ(Elapse(std::numeric_limits<std::uint64_t>::max() / 2, Elapse::Ticks).GetRawTimerTicks(),
              std::numeric_limits<int64>::max());
    EXPECT_THROW(Elapse(std::numeric_limits<std::uint64_t>::max(), Elapse::Ticks), Elapse::IntegerOverflow);
    // One more than that, 2^63 where size_t has 64 bits, is the first count to be refused.
    EXPECT_THROW(Elapse(std::numeric_limits<std::size_t>::max() / 2 + 1, Elapse::Ticks), Elapse::IntegerOverflow);
}

namespace {

// Expects f to raise Elapse::IntegerOverflow under "Qor.Core.Elapse".
template <class F> void ExpectOverflow(F f, const char* what)
{
    try {
        f();
        // Does not end the calling test, so the overflow cases after a failed one are still tried.
        // An exception of another type is not caught here and fails the test by itself.
        ADD_FAILURE() << "no overflow: " << what;
    } catch (const Elapse::IntegerOverflow& error) {
        EXPECT_EQ(error.GetData(Qor::Core::AlertInfo::sLOG_NAME), "Qor.Core.Elapse") << what;
        // Only the fixed beginning is looked for; what follows it is left open.
        EXPECT_NE(std::string(error.what()).find("Time value out of range in "), std::string::npos) << what;
    }
}

// The two ends of the tick range. The limits of the larger units are derived from them by
// division.
const int64 kMaxTicks = std::numeric_limits<int64>::max();
const int64 kMinTicks = std::numeric_limits<int64>::min();

} // namespace

TEST(ElapseRange, CountsThatLeaveSixtyFourBitsOfTicksRaise)
{
    // One day more than the largest count accepted in the construction table.
    ExpectOverflow([] { Elapse(10675200, Elapse::Days); }, "days");
    ExpectOverflow([] { Elapse(-10675200, Elapse::Days); }, "negative days");
    // Dividing the range by the ticks in a unit gives the last count that fits, and one more must
    // raise. For seconds that is 922337203685 + 1; the other units follow the same pattern.
    ExpectOverflow([] { Elapse(kMaxTicks / 10000000 + 1, Elapse::Seconds); }, "seconds");
    ExpectOverflow([] { Elapse(kMaxTicks / 10 + 1, Elapse::Microseconds); }, "microseconds");
    ExpectOverflow([] { Elapse(kMaxTicks / 10000 + 1, Elapse::Milliseconds); }, "milliseconds");
    ExpectOverflow([] { Elapse(kMaxTicks / 600000000 + 1, Elapse::Minutes); }, "minutes");
    ExpectOverflow([] { Elapse(kMaxTicks / 36000000000LL + 1, Elapse::Hours); }, "hours");
    ExpectOverflow([] { Elapse(4000000000LL * 1000, 0, 0, 0); }, "hours of h:m:s:ns");
    // Each part fits on its own and only their sum leaves the range, so checking the separate
    // products is not enough.
    ExpectOverflow([] { Elapse(0, 0, kMaxTicks / 10000000, kMaxTicks); }, "sum of h:m:s:ns");
    // Nanoseconds shrink when converted, so even the largest count fits. The + 1 is the rounding
    // up of the 7 ns left over, which has to be done without overflowing on the way.
    EXPECT_EQ(Elapse(kMaxTicks, Elapse::Nanoseconds).GetRawTimerTicks(), kMaxTicks / 100 + 1);
    EXPECT_EQ(Elapse(kMaxTicks, Elapse::Ticks).GetRawTimerTicks(), kMaxTicks);
    EXPECT_EQ(Elapse(kMaxTicks / 10000000, Elapse::Seconds).GetRawTimerTicks(), kMaxTicks / 10000000 * 10000000);
}

TEST(ElapseRange, AssignThatOverflowsLeavesTheValue)
{
    Elapse span(7, Elapse::Seconds);
    // The overflow must be found before anything is stored, so the old 7 seconds survive.
    ExpectOverflow([&] { span.Assign(kMaxTicks, Elapse::Seconds); }, "assign");
    EXPECT_EQ(span, Elapse(7, Elapse::Seconds));
}

TEST(ElapseRange, SumsAndDifferencesBeyondSixtyFourBitsRaise)
{
    const Elapse largest(kMaxTicks, Elapse::Ticks);
    const Elapse smallest(kMinTicks, Elapse::Ticks);
    const Elapse tick(1, Elapse::Ticks);
    ExpectOverflow([&] { largest + tick; }, "+");
    ExpectOverflow([&] { smallest - tick; }, "-");
    // The smallest value has no positive counterpart in 64 bits, so a subtraction done by negating
    // and adding would go wrong here.
    ExpectOverflow([&] { tick - smallest; }, "- of the smallest");
    Elapse span = largest;
    ExpectOverflow([&] { span += tick; }, "+=");
    // Set anew because the subtraction has to start from the other end of the range.
    span = smallest;
    ExpectOverflow([&] { span -= tick; }, "-=");
    // Evaluated from the left, so the value steps down first and never leaves the range.
    EXPECT_EQ((largest - tick + tick).GetRawTimerTicks(), kMaxTicks);
    EXPECT_EQ((smallest + largest).GetRawTimerTicks(), -1);
}

TEST(ElapseRange, NanosecondsOfLongSpansAreReadInFloatingPoint)
{
    // A hundred times this tick count is beyond 64-bit integers, so the product has to be formed
    // as a double. The comparison allows for its rounding.
    EXPECT_DOUBLE_EQ(Elapse(kMaxTicks, Elapse::Ticks).GetElapsed(Elapse::Nanoseconds), 100.0 * kMaxTicks);
    EXPECT_DOUBLE_EQ(Elapse(kMinTicks, Elapse::Ticks).GetElapsed(Elapse::Nanoseconds), 100.0 * kMinTicks);
    // Dividing by 100 first gives the largest tick count whose nanoseconds still fit 64 bits, so
    // the exact integer product is the reference.
    EXPECT_EQ(Elapse(kMaxTicks / 100, Elapse::Ticks).GetElapsed(Elapse::Nanoseconds),
              static_cast<double>(kMaxTicks / 100 * 100));
    Elapse parsed;
    // Empty minutes and seconds read as zero. The hours make about 1.2e19 ns, too many for a
    // signed 64-bit integer, although the ticks fit easily.
    ASSERT_TRUE(parsed.ParseString("3333666::"));
    EXPECT_DOUBLE_EQ(parsed.GetElapsed(Elapse::Nanoseconds), 3333666.0 * 3600 * 1e9);
    std::ostringstream out;
    out << Elapse(kMinTicks, Elapse::Ticks);
    EXPECT_NE(out.str().find("nanoseconds"), std::string::npos);
}

TEST(ElapseRange, ParseStringRefusesWhatDoesNotFitAndKeepsTheValue)
{
    // Some of these would look harmless if arithmetic wrapped: 18446744073709551616 is 2^64 and
    // would become 0. The minutes of the fourth text exceed the range only once multiplied by 60.
    // The last two show that a minus belongs in front of the whole text, not before a later
    // number.
    const char* const texts[] = {
        "99999999999999999999",
        "18446744073709551616",
        "4000000000000:00:00",
        "0:153722867280912931:0",
        "922337203686:0:0",
        "0:0:0.18446744073709551615",
        "0:0:1.99999999999999999999",
        "-922337203686:0:0",
        "0:-30",
        "1:2:-3",
    };
    for (const char* text : texts) {
        // Starts at 7 seconds so that a reset to zero or a partly stored result would be noticed.
        Elapse span(7, Elapse::Seconds);
        EXPECT_FALSE(span.ParseString(text)) << text;
        EXPECT_EQ(span, Elapse(7, Elapse::Seconds)) << text;
    }
}

TEST(ElapseRange, ParseStringReadsTheWholeRange)
{
    Elapse span;
    ASSERT_TRUE(span.ParseString(Elapse(kMaxTicks, Elapse::Ticks).ToString()));
    EXPECT_EQ(span.GetRawTimerTicks(), kMaxTicks);
    // The smallest value is the hard one: its digits without the sign are one tick more than a
    // positive span can hold.
    ASSERT_TRUE(span.ParseString(Elapse(kMinTicks, Elapse::Ticks).ToString()));
    EXPECT_EQ(span.GetRawTimerTicks(), kMinTicks);
    // A plus sign, blanks around the dot and a minus before a zero are all accepted.
    ASSERT_TRUE(span.ParseString("0:0:+5 . -0"));
    EXPECT_EQ(span, Elapse(5, Elapse::Seconds));
}

TEST(ElapseConstruction, EqualSpansFromDifferentUnits)
{
    EXPECT_EQ(Elapse(), Elapse(0, Elapse::Milliseconds));
    // Equal because a single nanosecond is rounded up to a full tick.
    EXPECT_EQ(Elapse(1, Elapse::Nanoseconds), Elapse(1, Elapse::Ticks));
    EXPECT_EQ(Elapse(1, Elapse::Hours), Elapse(3600, Elapse::Seconds));
    EXPECT_EQ(Elapse(1, Elapse::Days), Elapse(24, 0, 0, 0));
}

TEST(ElapseUnits, InvalidUnitRaisesInvalidParameterNamingIt)
{
    const auto invalid = static_cast<Elapse::TimeUnits>(8);
    try {
        Elapse span(5, invalid);
        FAIL() << "no error for unit 8";
    } catch (const Qor::Core::InvalidParameter& error) {
        EXPECT_EQ(error.GetData(Qor::Core::InvalidParameter::sNAME), "units");
        // The offending value is reported as text, so it is compared with a string.
        EXPECT_EQ(error.GetData(Qor::Core::InvalidParameter::sVALUE), "8");
        EXPECT_EQ(error.GetData(Qor::Core::AlertInfo::sLOG_NAME), "Qor.Core.Elapse");
    }
}

TEST(ElapseUnits, InvalidUnitLeavesTheValueAndRefusesToRead)
{
    const auto invalid = static_cast<Elapse::TimeUnits>(-1);
    Elapse span(3, Elapse::Seconds);
    // The unit has to be checked before the span is written, as the unchanged 3 seconds confirm.
    EXPECT_THROW(span.Assign(1, invalid), Qor::Core::InvalidParameter);
    EXPECT_EQ(span, Elapse(3, Elapse::Seconds));
    EXPECT_THROW(span.GetElapsed(invalid), Qor::Core::InvalidParameter);
}

TEST(ElapseUnits, GetElapsedTruncatesSmallUnitsAndKeepsFractionsOfLargeOnes)
{
    // Microseconds and milliseconds come back whole, cut toward zero: 15 ticks are 1.5 us and read
    // as 1, and -15 reads as -1. From seconds upward the fraction is kept, so 15000000 ticks read
    // as 1.5.
    struct Case {
        int64 ticks;
        Elapse::TimeUnits units;
        double expected;
    } cases[] = {
        {15, Elapse::Nanoseconds, 1500.0},
        {15, Elapse::Microseconds, 1.0},
        {-15, Elapse::Microseconds, -1.0},
        {19999, Elapse::Milliseconds, 1.0},
        {-19999, Elapse::Milliseconds, -1.0},
        {15000000, Elapse::Seconds, 1.5},
        {900000000, Elapse::Minutes, 1.5},
        {54000000000LL, Elapse::Hours, 1.5},
        {1296000000000LL, Elapse::Days, 1.5},
        {-42, Elapse::Ticks, -42.0},
        {21474836470000000LL, Elapse::Nanoseconds, 2147483647000000000.0},
    };
    for (const auto& c : cases) {
        // Exact comparison of doubles works because whole numbers of this size and 1.5 are
        // represented without rounding.
        EXPECT_EQ(Elapse(c.ticks, Elapse::Ticks).GetElapsed(c.units), c.expected)
            << c.ticks << " ticks in unit " << c.units;
    }
}

TEST(ElapseArithmetic, SumsDifferencesAndCompoundAssignment)
{
    // The 100 ns parts become single ticks: 10000001, 20000002 and 30000003. A lost tick would
    // therefore show in the sums and differences.
    const Elapse p(0, 0, 1, 100), q(0, 0, 2, 200), r(0, 0, 3, 300);
    EXPECT_EQ(p + q, r);
    EXPECT_EQ(r - q, p);
    EXPECT_EQ(p - q, Elapse(-10000001, Elapse::Ticks));
    Elapse s = p;
    // The addresses are compared to show that the operator returns the object itself and not a
    // copy.
    EXPECT_EQ(&(s += q), &s);
    EXPECT_EQ(s, r);
    s -= r;
    EXPECT_EQ(s, Elapse());
}

TEST(ElapseComparison, CompareIsExactlyThreeWay)
{
    const Elapse shorter(1, Elapse::Ticks), longer(2, Elapse::Ticks);
    // Exactly -1, 0 or 1 is expected, not just a value of the right sign.
    EXPECT_EQ(shorter.Compare(longer), -1);
    EXPECT_EQ(longer.Compare(shorter), 1);
    EXPECT_EQ(shorter.Compare(Elapse(100, Elapse::Nanoseconds)), 0);
    EXPECT_EQ(Elapse(-5, Elapse::Days).Compare(Elapse(5, Elapse::Days)), -1);
    EXPECT_TRUE(shorter < longer && shorter <= longer && longer > shorter && longer >= shorter);
    EXPECT_TRUE(shorter != longer && !(shorter == longer));
    // Equal operands separate the strict operators from the inclusive ones.
    EXPECT_TRUE(shorter <= shorter && shorter >= shorter && !(shorter < shorter) && !(shorter > shorter));
}

TEST(ElapseText, ToStringWritesTheExchangeForm)
{
    // Hours are padded to two digits but grow as needed and never turn into days, so 100 hours
    // stay 100. The three groups after the seconds are milliseconds, microseconds and nanoseconds,
    // and the last moves in steps of 100. One minus in front covers the whole span, even when
    // hours, minutes and seconds are all zero.
    const struct {
        Elapse span;
        const char* text;
    } cases[] = {
        {Elapse(), "00:00:00.000.000.000"},
        {Elapse(1, Elapse::Ticks), "00:00:00.000.000.100"},
        {Elapse(100, Elapse::Hours), "100:00:00.000.000.000"},
        {Elapse(-15000000, Elapse::Ticks), "-00:00:01.500.000.000"},
        {Elapse(-1, Elapse::Ticks), "-00:00:00.000.000.100"},
        {Elapse(2147483647, Elapse::Seconds), "596523:14:07.000.000.000"},
        {Elapse(37230040050LL, Elapse::Ticks), "01:02:03.004.005.000"},
        {Elapse(5, 4, 3, 900), "05:04:03.000.000.900"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.span.ToString(), c.text);
    }
}

TEST(ElapseText, ParseStringReadsFullAndShortForms)
{
    // Missing fields are the leading ones: "2:30" is 2 minutes 30 seconds, or 1500000000 ticks.
    // The number after the first dot counts milliseconds and is no decimal fraction, so "01.5" is
    // 1 s and 5 ms, or 10050000 ticks. Letters after a number are passed over, and the 6 ns of the
    // first text are less than a tick and are dropped.
    const struct {
        const char* text;
        int64 ticks;
    } cases[] = {
        {"1:02:03.004.005.006", 37230040050LL},
        {" 90 ", 900000000},
        {"2:30", 1500000000},
        {"1:2:3:4", 40000000},
        {"1.2.3.4.5", 0},
        {"abc", 0},
        {"", 0},
        {"01.5", 10050000},
        {"-00:00:01.500.000.000", -15000000},
        {"\t-2:00\n", -1200000000},
        {"596523:14:07.000.000.000", 21474836470000000LL},
        {"5x:3", 3030000000LL},
    };
    for (const auto& c : cases) {
        Elapse span(7, Elapse::Seconds);
        // Text without any number also returns true and sets the span to zero; the 7 seconds it
        // starts with prove that the zero was written.
        EXPECT_TRUE(span.ParseString(c.text)) << c.text;
        EXPECT_EQ(span.GetRawTimerTicks(), c.ticks) << c.text;
    }
}

TEST(ElapseText, ParseOfToStringGivesTheValueBack)
{
    // Odd tick counts, both signs and spans of many thousand days. The text goes down to
    // nanoseconds, finer than a tick, so nothing may be lost on the way.
    const int64 ticks[] = {0, 1, -1, 9, 15000000, -15000000, 37230040050LL, 864000000000LL * 10000 + 12345,
                           -864000000000LL * 20000 - 7};
    for (int64 t : ticks) {
        const Elapse original(t, Elapse::Ticks);
        Elapse parsed;
        parsed.ParseString(original.ToString());
        // A refused parse would leave `parsed` at zero, which this comparison catches for each
        // value but 0 itself.
        EXPECT_EQ(parsed, original) << original.ToString();
    }
}

TEST(ElapseText, StreamFormIsForPeople)
{
    // A larger unit is used only once the span is longer than one of it: 3600 seconds are still
    // "60:0" and 3601 become "1:0:1", just as 1 ms is written as 1000 microseconds. The colon form
    // begins at 60 seconds and pads nothing. Negative spans are written in nanoseconds, where the
    // stream's default precision gives -5e+09.
    const struct {
        Elapse span;
        const char* text;
    } cases[] = {
        {Elapse(90, Elapse::Seconds), "1:30"},
        {Elapse(60, Elapse::Seconds), "1:0"},
        {Elapse(3600, Elapse::Seconds), "60:0"},
        {Elapse(3601, Elapse::Seconds), "1:0:1"},
        {Elapse(86400, Elapse::Seconds), "24:0:0"},
        {Elapse(90061, Elapse::Seconds), "1:1:1:1"},
        {Elapse(86461, Elapse::Seconds), "1:1:1"},
        {Elapse(3, Elapse::Seconds), "3 seconds"},
        {Elapse(1500, Elapse::Milliseconds), "1.5 seconds"},
        {Elapse(1, Elapse::Milliseconds), "1000 microseconds"},
        {Elapse(1500, Elapse::Microseconds), "1.5 milliseconds"},
        {Elapse(1, Elapse::Microseconds), "1000 nanoseconds"},
        {Elapse(), "0 nanoseconds"},
        {Elapse(-5, Elapse::Seconds), "-5e+09 nanoseconds"},
    };
    for (const auto& c : cases) {
        // A new stream for each case, so the text of one does not run into the next.
        std::ostringstream out;
        out << c.span;
        EXPECT_EQ(out.str(), c.text);
    }
}
