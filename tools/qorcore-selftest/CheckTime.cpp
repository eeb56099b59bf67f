// Self-test check of the text forms of Elapse and Time: each reads back what it writes.
#include "SelfTest.h"

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Time.h"

using Qor::Core::Elapse;
using Qor::Core::Time;

QOR_SELFTEST_CHECK(CheckTime, "Time and elapsed time text forms", 210)
{
    bool ok = true;
    const Elapse spans[] = {Elapse(), Elapse(1, Elapse::Ticks), Elapse(-1500, Elapse::Milliseconds),
                            Elapse(1, 2, 3, 4005000), Elapse(2147483647, Elapse::Seconds)};
    for (const Elapse& span : spans) {
        Elapse parsed(1, Elapse::Days);
        parsed.ParseString(span.ToString());
        ok &= SelfTest::Expect(out, parsed == span, "Elapse " + span.ToString() + " reads back");
    }
    // Whole milliseconds (the text form of a Time stops there), away from daylight-saving changes.
    const Time times[] = {Time(1, 14, 2014, Elapse(8, 28, 12, 45000000)), Time(12, 31, 2099, Elapse(23, 59, 59, 999000000))};
    for (const Time& time : times) {
        Time parsed(0, Time::eGENERIC_TICKS);
        const bool read = parsed.ParseString(time.ToString());
        ok &= SelfTest::Expect(out, read && parsed == time, "Time " + time.ToString() + " reads back");
    }
    return ok;
}
