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
class QORCORE_INTERNAL CriticalSection {
public:
    CriticalSection() noexcept : m_state(0), m_owner(0), m_depth(0) {}
    ~CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Takes the lock, sleeping without limit while another thread holds it. Not a cancellation point.
    void Enter() noexcept;
    // One attempt without blocking; the holder re-entering succeeds.
    bool TryEnter() noexcept;
    // Leaves one level; a thread that does not hold it changes nothing.
    void Leave() noexcept;
    // Frees the lock; only when nobody holds it or waits for it.
    void Delete() noexcept {}

private:
    void Own(std::uintptr_t self) noexcept
    {
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }

    std::atomic<std::uint32_t> m_state;
    std::atomic<std::uintptr_t> m_owner;
    std::uint32_t m_depth; // touched by the holder only
};

} // namespace Platform
} // namespace Qor
