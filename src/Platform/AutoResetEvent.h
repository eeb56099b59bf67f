// AutoResetEvent.h - the stand-in of an unnamed Windows auto-reset event, and SignalObjectAndWait.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/KernelMutex.h"
#include "Platform/WaitResult.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace Qor {
namespace Platform {

// An auto-reset event, created not signalled. Setting it with threads waiting releases the
// longest-waiting one at once (the event stays not signalled, and a later Reset cannot take the
// release back); without waiters it stays signalled until one wait takes it or Reset clears it.
// A release wakes only the waiter it released.
// Waits are cancellation points. Thread-safe.
class QORCORE_INTERNAL AutoResetEvent {
public:
    // One thread's place in the queue of waiters, taken before the thread gives anything up, so
    // that no release between that moment and its wait is lost. A place left unreleased (time-out,
    // cancellation) is removed by the destructor.
    class QORCORE_INTERNAL Waiter {
    public:
        // Takes a pending signal or queues the caller.
        explicit Waiter(AutoResetEvent& event);
        Waiter(const Waiter&) = delete;
        Waiter& operator=(const Waiter&) = delete;
        ~Waiter();

        // WAIT_OBJECT_0 once released, WAIT_TIMEOUT when `milliseconds` (INFINITE: no limit)
        // passed first.
        WaitOutcome Wait(std::uint32_t milliseconds);

    private:
        friend class AutoResetEvent;
        AutoResetEvent& m_event;
        std::condition_variable m_wake;
        bool m_released = false;
        bool m_queued = false;
    };

    AutoResetEvent() = default;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    // SetEvent.
    void Set();
    // ResetEvent: clears a pending signal; releases already made stay made.
    void Reset();
    // WaitForSingleObject.
    WaitOutcome Wait(std::uint32_t milliseconds);

    // The number of threads queued for a release.
    std::size_t QueuedWaiters() const;

private:
    void Leave(Waiter& waiter);
    // Takes an unreleased waiter out of the queue; the caller holds m_lock.
    void Dequeue(Waiter& waiter);

    mutable std::mutex m_lock;
    bool m_signalled = false;
    std::deque<Waiter*> m_queue;
};

// SignalObjectAndWait with a mutex to release: queues the caller on `event`, releases one level of
// `mutex`, then waits. WAIT_FAILED with EPERM when the caller does not own the mutex.
QORCORE_INTERNAL WaitOutcome SignalObjectAndWait(KernelMutex& mutex, AutoResetEvent& event, std::uint32_t milliseconds);

// SignalObjectAndWait with an event to set: queues the caller on `event`, sets `toSet`, then waits.
QORCORE_INTERNAL WaitOutcome SignalObjectAndWait(AutoResetEvent& toSet, AutoResetEvent& event, std::uint32_t milliseconds);

} // namespace Platform
} // namespace Qor
