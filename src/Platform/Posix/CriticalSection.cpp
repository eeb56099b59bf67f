// CriticalSection.cpp - the critical section on a futex word: a compare-and-swap when free, else a
// sleep until a release wakes one sleeper.
#include "Platform/CriticalSection.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

constexpr std::uint32_t kFree = 0;
constexpr std::uint32_t kHeld = 1;
constexpr std::uint32_t kSleepers = 2; // held, and a thread may sleep on the word

// The holder's mark: its thread pointer, unique among running threads and read without a call.
std::uintptr_t Self() noexcept { return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer()); }

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept
{
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<std::uint32_t>& word) noexcept
{
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

} // namespace

void CriticalSection::Enter() noexcept
{
    const std::uintptr_t self = Self();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return;
    }
    std::uint32_t state = kFree;
    if (!m_state.compare_exchange_strong(state, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
        // No spin: waiters that spin on the lock's line slow its holder down more than their
        // sleeps cost them.
        while (m_state.exchange(kSleepers, std::memory_order_acquire) != kFree) {
            FutexWait(m_state, kSleepers);
        }
    }
    Own(self);
}

bool CriticalSection::TryEnter() noexcept
{
    const std::uintptr_t self = Self();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return true;
    }
    std::uint32_t state = kFree;
    if (!m_state.compare_exchange_strong(state, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
        return false;
    }
    Own(self);
    return true;
}

void CriticalSection::Leave() noexcept
{
    if (m_owner.load(std::memory_order_relaxed) != Self() || --m_depth > 0) {
        return;
    }
    m_owner.store(0, std::memory_order_relaxed);
    if (m_state.exchange(kFree, std::memory_order_release) == kSleepers) {
        FutexWakeOne(m_state);
    }
}

} // namespace Platform
} // namespace Qor
