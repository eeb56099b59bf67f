// CriticalSection.cpp - the critical section on a futex word: a compare-and-swap when free, else a
// sleep until a release wakes one sleeper.
#include "Platform/CriticalSection.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept
{
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

} // namespace

void CriticalSection::EnterContended() noexcept
{
    // No spin: waiters that spin on the lock's line slow its holder down more than their sleeps
    // cost them.
    while (m_state.exchange(kSleepers, std::memory_order_acquire) != kFree) {
        FutexWait(m_state, kSleepers);
    }
    Own(Self());
}

void CriticalSection::WakeOne() noexcept
{
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace Platform
} // namespace Qor
