// time.cpp - Time::ParseString on any text; impossible numbers may raise, nothing else may happen.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Qor::Core::Time;
    Time time(static_cast<Qor::Core::int64>(0));
    const Time before = time;
    try {
        if (!time.ParseString(QorFuzz::Text(data, size))) {
            QorFuzz::Require(time == before, "a refused text leaves the time unchanged");
            return 0;
        }
        time.ToString();
    } catch (const Time::OsTimeApiError&) {
    }
    return 0;
}
