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

// A counting semaphore (maximum count 2147483647) with a count that callers can read: the units a
// waiter could take now, plus every amount a post could not add (see Post). Thread-safe; no lock
// is taken. Errors are OSErrors under "Qor.Core.Semaphore"; they are thrown and leave the count
// unchanged.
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
    // post beyond it adds nothing to the units although the readable count is raised by it. A
    // post is one atomic operation, and calls the system only to wake a sleeping waiter. Not a
    // cancellation point.
    void Post(unsigned int amount);

    // Waits without limit for one unit. Waits are cancellation points; a cancelled wait takes none.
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
    // What the readable count holds beyond the object's units: posts the object refused, and the
    // initial count when the object could not be made.
    std::atomic<std::uint32_t> m_countBeyondUnits;
};

} // namespace Core
} // namespace Qor
