// ElapseUnits.cpp - spans of time and the tick size as unit-carrying values.
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Time.h"
#include "Infrastructure/QorCore/UnitizedValue.h"

#include <cmath>

namespace Qor {
namespace Core {

namespace {

const char* const kNanosecond = "Nanosecond";

} // namespace

UnitizedValue<double> ToUnitizedValue(const Elapse& span)
{
    return UnitizedValue<double>(span.GetElapsed(Elapse::Nanoseconds), kNanosecond);
}

// A count beyond 64 bits (or not a number) raises Elapse::IntegerOverflow.
Elapse ToElapse(const UnitizedValue<double>& value)
{
    UnitizedValue<double> nanoseconds(value);
    nanoseconds.ConvertTo(kNanosecond);
    const double count = std::trunc(static_cast<double>(nanoseconds));
    // 2^63: the first double beyond the int64 range.
    const double limit = 9223372036854775808.0;
    if (!(count >= -limit && count < limit)) {
        return Elapse(TickArithmetic::Overflowed("ToElapse", !(count < 0)), Elapse::Ticks);
    }
    return Elapse(static_cast<int64>(count), Elapse::Nanoseconds);
}

UnitizedValue<double> GetTimeTickSize()
{
    return UnitizedValue<double>(100.0, kNanosecond);
}

} // namespace Core
} // namespace Qor
