// Sleep.cpp - QorSleep: sleeping the calling thread for a span or a count of a unit.
#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Time.h"
#include "Platform/Clock.h"

#include <algorithm>

using Qor::Core::Elapse;
using Qor::Core::int64;
using Qor::Core::uint64;

namespace {

// The count in milliseconds. Counts whose milliseconds would pass 32 bits are reported and
// clamped to the largest that fits; an unknown unit is reported and gives false.
bool ToMilliseconds(uint64 uval, Elapse::TimeUnits units, uint64& milliseconds)
{
    switch (units) {
    case Elapse::Nanoseconds: milliseconds = uval / 1000000; return true;
    case Elapse::Microseconds: milliseconds = uval / 1000; return true;
    case Elapse::Milliseconds: milliseconds = uval; return true;
    case Elapse::Seconds:
        QOR_ASSERT(uval <= 4294967U);
        milliseconds = std::min<uint64>(uval, 4294967U) * 1000;
        return true;
    case Elapse::Minutes:
        QOR_ASSERT(uval <= 71582U);
        milliseconds = std::min<uint64>(uval, 71582U) * 60000;
        return true;
    case Elapse::Hours:
        QOR_ASSERT(uval <= 1193U);
        milliseconds = std::min<uint64>(uval, 1193U) * 3600000;
        return true;
    case Elapse::Days:
        QOR_ASSERT(uval <= 49U);
        milliseconds = std::min<uint64>(uval, 49U) * 86400000;
        return true;
    case Elapse::Ticks: milliseconds = uval / 10000; return true;
    }
    QOR_ASSERT(false);
    return false;
}

} // namespace

void QorSleep(const Elapse& span, bool alertable)
{
    const int64 milliseconds = span.GetRawTimerTicks() / 10000;
    if (milliseconds > 0) {
        Qor::Platform::SleepMilliseconds(static_cast<uint64>(milliseconds), alertable);
    }
}

void QorSleep(int64 count, Elapse::TimeUnits units, bool alertable)
{
    uint64 milliseconds = 0;
    if (ToMilliseconds(count < 0 ? 0 : static_cast<uint64>(count), units, milliseconds)) {
        Qor::Platform::SleepMilliseconds(milliseconds, alertable);
    }
}
