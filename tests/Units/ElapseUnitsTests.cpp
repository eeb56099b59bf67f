// Tests of spans of time as unit-carrying values, and of the tick size.
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Time.h"
#include "Infrastructure/QorCore/UnitizedValue.h"
#include "TestSupport/ExpectRaised.h"

#include <gtest/gtest.h>

using Qor::Core::Elapse;
typedef Qor::Core::UnitizedValue<double> Value;

TEST(ElapseUnits, SpansRoundTripThroughNanoseconds)
{
    // The largest span is about 2.1e18 ns, beyond 2^53, yet exact in a double: it is a multiple of
    // 2^9, and 2147483647 * 1953125 is below 2^53. Spans with arbitrary ticks of that size need
    // not return exactly.
    for (const Elapse& span : {Elapse(), Elapse(1500, Elapse::Milliseconds), Elapse(-3, Elapse::Days),
                               Elapse(123456789, Elapse::Ticks), Elapse(2147483647, Elapse::Seconds)}) {
        const Value nanoseconds = Qor::Core::ToUnitizedValue(span);
        EXPECT_EQ(nanoseconds.GetUnits()->GetName(), "Nanosecond");
        EXPECT_EQ(static_cast<double>(nanoseconds), span.GetElapsed(Elapse::Nanoseconds));
        EXPECT_EQ(Qor::Core::ToElapse(nanoseconds), span);
    }
    // Pins the symbol and the short number format of the text form.
    EXPECT_EQ(Qor::Core::ToUnitizedValue(Elapse(1, Elapse::Seconds)).ToString(), "1e+09 nsec");
}

TEST(ElapseUnits, OtherTimeUnitsConvertAndOthersFail)
{
    EXPECT_EQ(Qor::Core::ToElapse(Value(2, "Hour")), Elapse(2, Elapse::Hours));
    EXPECT_EQ(Qor::Core::ToElapse(Value(1.5, "Minute")), Elapse(90, Elapse::Seconds));
    // Truncated toward zero, then rounded up to whole ticks as nanoseconds are.
    EXPECT_EQ(Qor::Core::ToElapse(Value(250.9, "Nanosecond")).GetRawTimerTicks(), 3);
    // -150.7 becomes -150, or -1.5 ticks, and rounding up gives -1, not -2.
    EXPECT_EQ(Qor::Core::ToElapse(Value(-150.7, "Nanosecond")).GetRawTimerTicks(), -1);
    const Value meter(1, "Meter");
    TestSupport::ExpectRaised<Value::XNoUnitConversion>([&] { return Qor::Core::ToElapse(meter); });
    // The failed conversion must not have touched the caller's value.
    EXPECT_EQ(meter.GetUnits()->GetName(), "Meter");
    // A signed 64-bit count ends near 9.22e18, so both amounts must be refused before the cast,
    // which would be undefined for them.
    TestSupport::ExpectRaised<Elapse::IntegerOverflow>([] { return Qor::Core::ToElapse(Value(1e30, "Nanosecond")); });
    TestSupport::ExpectRaised<Elapse::IntegerOverflow>([] { return Qor::Core::ToElapse(Value(-1e19, "Nanosecond")); });
}

TEST(ElapseUnits, TheTickIsOneHundredNanoseconds)
{
    const Value tick = Qor::Core::GetTimeTickSize();
    EXPECT_EQ(static_cast<double>(tick), 100.0);
    EXPECT_EQ(tick.GetUnits()->GetName(), "Nanosecond");
    EXPECT_EQ(Qor::Core::ToElapse(tick).GetRawTimerTicks(), 1);
    // A copy, because ConvertTo changes the value in place and tick is const.
    Value inSeconds(tick);
    inSeconds.ConvertTo("Second");
    // Compared with a small tolerance, since 1e-7 has no exact binary form.
    EXPECT_DOUBLE_EQ(static_cast<double>(inSeconds), 1e-7);
}
