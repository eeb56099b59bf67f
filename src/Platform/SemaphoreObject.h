// SemaphoreObject.h - the stand-in of an unnamed Windows semaphore object.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/WaitResult.h"

#include <atomic>
#include <cstdint>

namespace Qor {
namespace Platform {

// A counting semaphore with a maximum count of 2147483647 on one atomic word that holds both its
// units and the number of threads asleep on them, so that a post and a wait cost one atomic
// operation each while nobody sleeps; a post calls the system only to wake a sleeper. Waits are
// cancellation points; a post is none. Thread-safe.
class QORCORE_INTERNAL SemaphoreObject {
public:
    static constexpr std::uint32_t kMaximumCount = 0x7FFFFFFF;

    // CreateSemaphore: an initial count above the maximum leaves the object invalid (IsValid false).
    explicit SemaphoreObject(std::uint32_t initialCount)
        : m_word(initialCount <= kMaximumCount ? initialCount : 0), m_valid(initialCount <= kMaximumCount)
    {
    }
    SemaphoreObject(const SemaphoreObject&) = delete;
    SemaphoreObject& operator=(const SemaphoreObject&) = delete;

    bool IsValid() const { return m_valid; }

    // WaitForSingleObject: WAIT_OBJECT_0 when a unit was taken, WAIT_TIMEOUT when `milliseconds`
    // (INFINITE: no limit; 0: one try) passed first, WAIT_FAILED with the error otherwise (EBADF
    // on an invalid object).
    WaitOutcome Wait(std::uint32_t milliseconds)
    {
        if (m_valid && TryTake()) {
            return WaitOutcome{WAIT_OBJECT_0, 0};
        }
        return WaitContended(milliseconds);
    }

    // ReleaseSemaphore: adds `amount` units, all or none, and wakes sleepers for them. False with
    // errno set when the object is invalid (EBADF), `amount` is 0 (EINVAL) or the count would pass
    // the maximum (EOVERFLOW).
    bool Release(std::uint32_t amount)
    {
        std::uint64_t word = m_word.load(std::memory_order_relaxed);
        do {
            if (!m_valid || amount == 0 || amount > kMaximumCount - Units(word)) {
                return Refuse(amount);
            }
        } while (!m_word.compare_exchange_weak(word, word + amount, std::memory_order_release,
                                               std::memory_order_relaxed));
        if (Sleepers(word) != 0) {
            Wake(amount);
        }
        return true;
    }

    // The units there are now.
    std::uint32_t GetCount() const { return Units(m_word.load(std::memory_order_relaxed)); }
    // The threads inside a wait that found no unit: asleep, or about to sleep or to take one.
    std::uint32_t GetSleepers() const { return Sleepers(m_word.load(std::memory_order_relaxed)); }

private:
    // The word: units in the low half (the futex word sleepers wait on while it is 0), sleepers in
    // the high half. A thread counts itself as a sleeper before it looks at the units a last time,
    // so a post either sees it and wakes it, or leaves units it then takes.
    static constexpr std::uint64_t kOneSleeper = std::uint64_t{1} << 32;
    static std::uint32_t Units(std::uint64_t word) { return static_cast<std::uint32_t>(word); }
    static std::uint32_t Sleepers(std::uint64_t word) { return static_cast<std::uint32_t>(word >> 32); }

    bool TryTake()
    {
        std::uint64_t word = m_word.load(std::memory_order_relaxed);
        while (Units(word) != 0) {
            if (m_word.compare_exchange_weak(word, word - 1, std::memory_order_acquire, std::memory_order_relaxed)) {
                return true;
            }
        }
        return false;
    }

    WaitOutcome WaitContended(std::uint32_t milliseconds);
    bool Refuse(std::uint32_t amount) const;
    void Wake(std::uint32_t amount);

    class SleeperMark;

    alignas(64) std::atomic<std::uint64_t> m_word; // a cache line of its own
    const bool m_valid;
};

} // namespace Platform
} // namespace Qor
