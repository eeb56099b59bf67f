// MultiWait.h - a group of waiters released together.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/Semaphore.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <atomic>
#include <cstdint>

namespace Qor {
namespace Core {

// Threads wait in `wait` until `releaseWaiters` lets every counted waiter go. A waiter whose timed
// wait expired stays counted: the unit posted for it then lets the next `wait` return at once.
// Destroying the gate releases its waiters and waits (at most 5 s) until they have left it.
class QORCORE_API MultiWait : private Semaphore {
public:
    MultiWait();
    ~MultiWait() override;
    MultiWait(const MultiWait&) = delete;
    MultiWait& operator=(const MultiWait&) = delete;

    // Counts the caller as a waiter and waits: without limit for a null timeout (true), else the
    // result of the timed wait.
    bool wait(Elapse* timeout);
    // Posts once for every counted waiter and clears the count.
    void releaseWaiters();

private:
    friend std::uint32_t MultiWaitCountedWaiters(const MultiWait& gate);

    void addWaiter();

    mutable Mutex m_mutex;
    std::uint32_t m_waiters QOR_GUARDED_BY(m_mutex);
    // Threads inside wait, so the destructor lets them leave before the semaphore goes.
    std::atomic<std::int32_t> m_inside;
};

} // namespace Core
} // namespace Qor
