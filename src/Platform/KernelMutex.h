// KernelMutex.h - the stand-in of an unnamed Windows mutex object.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/StdMutex.h"
#include "Platform/ThreadId.h"
#include "Platform/WaitResult.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>

namespace Qor {
namespace Platform {

// A re-entrant lock owned by a thread, as a Windows mutex object: its owner may take it again and
// frees it after as many releases. When its owner ends while holding it, the next waiter takes it
// with WAIT_ABANDONED. The owner is an atomic word: taking a free lock and releasing it take no
// other lock; a waiter spins briefly, then sleeps, and a release wakes one sleeper unless one it
// woke has not run yet. Waits that sleep are cancellation points; releases have none. The
// uncontended paths are inline: one atomic operation each, the caller's id read from its cache.
// Thread-safe.
class QORCORE_INTERNAL KernelMutex {
public:
    KernelMutex() = default;
    KernelMutex(const KernelMutex&) = delete;
    KernelMutex& operator=(const KernelMutex&) = delete;

    // WaitForSingleObject: WAIT_OBJECT_0 when taken (or taken again by its owner), WAIT_ABANDONED
    // when taken from an owner that ended holding it, WAIT_TIMEOUT when `milliseconds` (INFINITE:
    // no limit) passed first.
    WaitOutcome Wait(std::uint32_t milliseconds)
    {
        const std::uint32_t self = CurrentThreadId();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            m_depth.store(m_depth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return WaitOutcome{WAIT_OBJECT_0, 0};
        }
        return TryClaim(self) ? WaitOutcome{WAIT_OBJECT_0, 0} : WaitContended(self, milliseconds);
    }

    // ReleaseMutex: gives up one level; false with errno EPERM when the caller is not the owner.
    bool Release()
    {
        if (m_owner.load(std::memory_order_relaxed) != CurrentThreadId()) {
            return RefuseRelease();
        }
        const std::uint32_t depth = m_depth.load(std::memory_order_relaxed) - 1;
        m_depth.store(depth, std::memory_order_relaxed);
        if (depth > 0) {
            return true;
        }
        // Sequentially consistent, so that this store and a sleeper's count of itself cannot both
        // miss the other.
        m_owner.store(0);
        if (m_sleepers.load() != 0) {
            WakeSleeper();
        }
        return true;
    }

    bool IsOwnedByCurrentThread() const { return m_owner.load(std::memory_order_relaxed) == CurrentThreadId(); }

private:
    class Sleeper;

    bool TryClaim(std::uint32_t self)
    {
        std::uint32_t expected = 0;
        if (!m_owner.compare_exchange_strong(expected, self, std::memory_order_seq_cst, std::memory_order_relaxed)) {
            return false;
        }
        m_depth.store(1, std::memory_order_relaxed);
        return true;
    }
    // Spins briefly on the owner word, then sleeps.
    WaitOutcome WaitContended(std::uint32_t self, std::uint32_t milliseconds);
    static bool RefuseRelease();
    // Wakes one sleeper unless one woken has not run yet.
    void WakeSleeper();
    // Takes the lock from an owner that no longer runs.
    bool TakeFromEnded(std::uint32_t self);
    WaitOutcome Sleep(std::uint32_t self, std::uint32_t milliseconds);

    std::atomic<std::uint32_t> m_owner{0};
    std::atomic<std::uint32_t> m_depth{0}; // written by the owner only
    std::atomic<std::uint32_t> m_sleepers{0};
    // A sleeper was woken and has not run yet: releases meanwhile wake nobody more.
    std::atomic<bool> m_wakePending{false};
    StdMutex m_lock;
    std::condition_variable m_released;
};

} // namespace Platform
} // namespace Qor
