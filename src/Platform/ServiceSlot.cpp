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

} // namespace

// Polled: a withdrawal happens once per service, and the calls it waits for are short.
bool WaitUntilNoCallInside(const std::atomic<std::uint32_t>& inside) noexcept
{
    const CancellationDisabled noCancellation;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_waitLimit.load());
    while (inside.load() != 0) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void SetWithdrawalWaitLimit(std::chrono::milliseconds limit) noexcept { g_waitLimit.store(limit.count()); }

} // namespace Platform
} // namespace Qor
