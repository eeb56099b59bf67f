// ServiceSlot.cpp - the wait of a service's withdrawal for the calls inside it.
#include "Platform/ServiceSlot.h"

#include "Platform/CancellationDisabled.h"

#include <chrono>
#include <thread>

namespace Qor {
namespace Platform {

namespace {

// Long enough for a call that only reads or writes the service's state, on a loaded machine.
std::atomic<std::chrono::milliseconds::rep> g_waitLimit{2000};

// Polled: a withdrawal happens once per service, and the calls it waits for are short.
bool WaitUntilAtMost(const std::atomic<std::uint32_t>& count, std::uint32_t target,
                     std::chrono::steady_clock::time_point end)
{
    while (count.load() > target) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::chrono::steady_clock::time_point WaitEnd()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(g_waitLimit.load());
}

} // namespace

// No call enters any more, so once an epoch's count was 0 it holds only refused calls passing by.
bool WaitUntilNoCallInside(CallCounts& counts) noexcept
{
    const CancellationDisabled noCancellation;
    const auto end = WaitEnd();
    return WaitUntilAtMost(counts.inside[0], 0, end) && WaitUntilAtMost(counts.inside[1], 0, end);
}

// A call counts itself in the epoch it read before it looks at the service, so every call begun
// before the turn is in the earlier epoch's count.
void WaitForEarlierCalls(CallCounts& counts, std::uint32_t ownEpoch) noexcept
{
    const CancellationDisabled noCancellation;
    const std::lock_guard<std::mutex> quiescing(counts.quiescing);
    const std::uint32_t earlier = counts.epoch.load();
    counts.epoch.store(1 - earlier);
    WaitUntilAtMost(counts.inside[earlier], ownEpoch == earlier ? 1 : 0, WaitEnd());
}

void SetWithdrawalWaitLimit(std::chrono::milliseconds limit) noexcept { g_waitLimit.store(limit.count()); }

} // namespace Platform
} // namespace Qor
