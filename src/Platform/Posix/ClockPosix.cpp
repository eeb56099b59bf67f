// ClockPosix.cpp - the clocks, local-time conversions and sleeps on POSIX clocks and the zone database.
#include "Platform/Clock.h"

#include "Platform/ClockHost.h"
#include "Platform/OsThread.h"
#include "Platform/StdMutex.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <sched.h>
#include <time.h>

namespace Qor {
namespace Platform {

namespace {

using Core::int64;
using Core::uint64;

constexpr int64 kSecondsFrom1601To1970 = 11644473600LL;
constexpr int64 kTicksPerSecond = 10000000;
constexpr int64 kTicksPerMillisecond = 10000;
constexpr int64 kNanosecondsPerSecond = 1000000000;

timespec MonotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec DeadlineAfter(uint64 milliseconds)
{
    timespec deadline = MonotonicNow();
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= kNanosecondsPerSecond) {
        deadline.tv_nsec -= kNanosecondsPerSecond;
        ++deadline.tv_sec;
    }
    return deadline;
}

} // namespace

int64 Host::RealtimeTicks()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<int64>(now.tv_sec) + kSecondsFrom1601To1970) * kTicksPerSecond + now.tv_nsec / 100;
}

int64 MonotonicNanoseconds()
{
    const timespec now = MonotonicNow();
    return static_cast<int64>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

int64 MonotonicFrequency()
{
    timespec resolution{};
    return clock_getres(CLOCK_MONOTONIC, &resolution) == 0 ? kNanosecondsPerSecond : 0;
}

namespace {

// What RefreshZone saw last. Trivially destructible: threads left running at exit still convert
// times, and an unloaded library leaves nothing behind.
struct ZoneState {
    StdMutex lock;
    std::array<char, 256> lastZone QOR_GUARDED_BY(lock){}; // a longer TZ is refreshed on every call
    bool hadZone QOR_GUARDED_BY(lock) = false;
    int64 nextFileCheck QOR_GUARDED_BY(lock) = 0;
};
static_assert(std::is_trivially_destructible<ZoneState>::value, "the zone state must outlive exit");

bool SameZone(const std::array<char, 256>& last, const char* zone)
{
    const std::size_t length = std::strlen(zone);
    return length < last.size() && std::memcmp(last.data(), zone, length + 1) == 0;
}

// Brings the C library's zone up to date before a conversion. glibc's tzset() re-reads TZ, and
// with TZ unset it stats the zone file on every call; so it is called when TZ changed, and with
// TZ unset at most once a second.
void RefreshZone()
{
    static ZoneState state;
    constexpr int64 kFileCheckInterval = kNanosecondsPerSecond;
    const StdLock guard(state.lock);
    const char* zone = std::getenv("TZ");
    const bool changed = (zone != nullptr) != state.hadZone || (zone != nullptr && !SameZone(state.lastZone, zone));
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const int64 nanoseconds = static_cast<int64>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
    if (!changed && (zone != nullptr || nanoseconds < state.nextFileCheck)) {
        return;
    }
    tzset();
    state.hadZone = zone != nullptr;
    const std::size_t kept = zone != nullptr ? std::min(std::strlen(zone), state.lastZone.size() - 1) : 0;
    std::memcpy(state.lastZone.data(), zone != nullptr ? zone : "", kept);
    state.lastZone[kept] = '\0';
    state.nextFileCheck = nanoseconds + kFileCheckInterval;
}

} // namespace

bool UtcTicksToLocal(int64 ticks, CalendarFields& local)
{
    if (ticks < 0) {
        errno = EINVAL;
        return false;
    }
    const time_t seconds = static_cast<time_t>(ticks / kTicksPerSecond - kSecondsFrom1601To1970);
    RefreshZone();
    std::tm fields{};
    if (localtime_r(&seconds, &fields) == nullptr) {
        return false;
    }
    local.year = fields.tm_year + 1900;
    local.month = fields.tm_mon + 1;
    local.day = fields.tm_mday;
    local.hour = fields.tm_hour;
    local.minute = fields.tm_min;
    local.second = fields.tm_sec;
    local.millisecond = static_cast<int>(ticks % kTicksPerSecond / kTicksPerMillisecond);
    return true;
}

bool LocalToUtcTicks(const CalendarFields& local, int64& ticks)
{
    if (!IsValidCalendar(local)) {
        errno = EINVAL;
        return false;
    }
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    fields.tm_wday = -1; // left alone by a failing mktime: tells a failure from the instant -1
    errno = 0;
    const time_t seconds = mktime(&fields);
    if (seconds == static_cast<time_t>(-1) && fields.tm_wday == -1) {
        if (errno == 0) {
            errno = EOVERFLOW;
        }
        return false;
    }
    const int64 result = (static_cast<int64>(seconds) + kSecondsFrom1601To1970) * kTicksPerSecond +
                         local.millisecond * kTicksPerMillisecond;
    if (result < 0) {
        errno = EINVAL;
        return false;
    }
    ticks = result;
    return true;
}

namespace Host {

void Sleep(uint64 milliseconds, bool alertable)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // An absolute deadline, so that a sleep resumed after a signal still ends on time.
    const timespec deadline = DeadlineAfter(milliseconds);
    AtCancellationPoint([&] {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR && !alertable) {
        }
    });
}

} // namespace Host

} // namespace Platform
} // namespace Qor
