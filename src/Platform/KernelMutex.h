// KernelMutex.h - the stand-in of an unnamed Windows mutex object.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/StdMutex.h"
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
// woke has not run yet. Waits that
// sleep are cancellation points; releases have none. Thread-safe.
class QORCORE_INTERNAL KernelMutex {
public:
    KernelMutex() = default;
    KernelMutex(const KernelMutex&) = delete;
    KernelMutex& operator=(const KernelMutex&) = delete;

    // WaitForSingleObject: WAIT_OBJECT_0 when taken (or taken again by its owner), WAIT_ABANDONED
    // when taken from an owner that ended holding it, WAIT_TIMEOUT when `milliseconds` (INFINITE:
    // no limit) passed first.
    WaitOutcome Wait(std::uint32_t milliseconds);

    // ReleaseMutex: gives up one level; false with errno EPERM when the caller is not the owner.
    bool Release();

    bool IsOwnedByCurrentThread() const;

private:
    class Sleeper;

    bool TryClaim(std::uint32_t self);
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
