// FakeClock.h - a wall clock that a test sets, for code that acts at local midnight.
#pragma once

#include "Infrastructure/QorCore/Time.h"
#include "Platform/Clock.h"

#include <atomic>

namespace LogTest {

// Replaces the library's wall clock while it exists; starts at `start`.
class FakeClock {
public:
    explicit FakeClock(const Qor::Core::Time& start)
    {
        Set(start);
        Qor::Platform::SetRealtimeHook(&Now);
    }
    ~FakeClock() { Qor::Platform::SetRealtimeHook(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void Set(const Qor::Core::Time& time) { Ticks().store(time.GetRawTimerTicks()); }

    // Local time of the date at hours:minutes.
    static Qor::Core::Time At(int year, int month, int day, int hours = 0, int minutes = 0)
    {
        return Qor::Core::Time(month, day, year, Qor::Core::Elapse(hours, minutes, 0, 0));
    }

private:
    static std::atomic<Qor::Core::int64>& Ticks()
    {
        static std::atomic<Qor::Core::int64> ticks{0};
        return ticks;
    }
    static Qor::Core::int64 Now() { return Ticks().load(); }
};

} // namespace LogTest
