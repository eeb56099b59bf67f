// Semaphore.h - a counting semaphore with a readable count.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Export.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Qor {
namespace Platform {
class SemaphoreObject;
} // namespace Platform

namespace Core {

// A counting semaphore (maximum count 2147483647) with a count of its own that callers can read.
// The count is raised before units are posted and lowered after a wait succeeded, so for a moment
// it may be higher than what a waiter could take. Thread-safe; no lock is taken. Errors are
// OSErrors under "Qor.Core.Semaphore"; they are thrown and leave the count unchanged.
class QORCORE_API Semaphore {
public:
    // An initial count above 2147483647 is reported as the failed assertion "0 != m_hSemaphore";
    // every wait of such a semaphore then raises and posts do nothing to it.
    explicit Semaphore(unsigned int initialCount = 0);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    virtual ~Semaphore();

    // Adds `amount` units and wakes as many waiters. An amount of 0 is reported as the failed
    // assertion "amount > 0" and changes nothing. Callers keep the count at most 2147483647: a
    // post beyond it adds nothing to the units although the readable count was raised. Below the
    // maximum a post takes no lock and calls the system only to wake a sleeping waiter. Not a
    // cancellation point.
    void Post(unsigned int amount);

    // Waits without limit for one unit.
    void Wait();
    // Waits at most `timeout` (in whole milliseconds modulo 2^32; the unbounded wait is a wait of
    // 4294966296 ms) for one unit; true when taken, false on time-out.
    bool TimedWait(const Elapse& timeout);
    // TimedWait(Elapse(0, Seconds)).
    bool TryWait();

    // The readable count, read without a lock.
    unsigned int GetCount() const;

private:
    std::unique_ptr<Platform::SemaphoreObject> m_hSemaphore;
    std::atomic<std::uint32_t> m_count;
};

} // namespace Core
} // namespace Qor
