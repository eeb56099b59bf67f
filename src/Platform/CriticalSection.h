// CriticalSection.h - the re-entrant in-process lock standing in for a Windows critical section.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <atomic>
#include <cstdint>

namespace Qor {
namespace Platform {

// Re-entrant for its holder, one Leave per Enter. A lock word (free, held, held with sleepers) that
// the system sleeps on, the holder and its depth: re-entry does not touch the lock word. A waiter
// sleeps at once instead of spinning (under contention spinning costs the holder more than it saves).
// The uncontended paths are inline; only a sleep and a wake call the system.
class QORCORE_INTERNAL CriticalSection {
public:
    CriticalSection() noexcept : m_state(0), m_owner(0), m_depth(0) {}
    ~CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Takes the lock, sleeping without limit while another thread holds it. Not a cancellation point.
    void Enter() noexcept
    {
        if (!TryEnter()) {
            EnterContended();
        }
    }
    // One attempt without blocking; the holder re-entering succeeds.
    bool TryEnter() noexcept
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
    // Leaves one level; a thread that does not hold it changes nothing.
    void Leave() noexcept
    {
        if (m_owner.load(std::memory_order_relaxed) != Self() || --m_depth > 0) {
            return;
        }
        m_owner.store(0, std::memory_order_relaxed);
        if (m_state.exchange(kFree, std::memory_order_release) == kSleepers) {
            WakeOne();
        }
    }
    // Frees the lock; only when nobody holds it or waits for it.
    void Delete() noexcept {}

private:
    static constexpr std::uint32_t kFree = 0;
    static constexpr std::uint32_t kHeld = 1;
    static constexpr std::uint32_t kSleepers = 2; // held, and a thread may sleep on the word

    // The holder's mark: its thread pointer, unique among running threads and read without a call.
    static std::uintptr_t Self() noexcept { return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer()); }

    void Own(std::uintptr_t self) noexcept
    {
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }
    // Sleeps until the word is free and takes it, marked as wanted by sleepers.
    void EnterContended() noexcept;
    // Wakes one sleeper of the word.
    void WakeOne() noexcept;

    std::atomic<std::uint32_t> m_state;
    std::atomic<std::uintptr_t> m_owner;
    std::uint32_t m_depth; // touched by the holder only
};

} // namespace Platform
} // namespace Qor
