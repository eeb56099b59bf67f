// AutoResetEvent.h - the stand-in of an unnamed Windows auto-reset event, and SignalObjectAndWait.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"
#include "Platform/KernelMutex.h"
#include "Platform/StdMutex.h"
#include "Platform/WaitResult.h"

#include <condition_variable>
#include <cstdint>
#include <deque>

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
        bool m_released QOR_GUARDED_BY(m_event.m_lock) = false;
        bool m_queued QOR_GUARDED_BY(m_event.m_lock) = false;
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
    void Leave(Waiter& waiter) QOR_EXCLUDES(m_lock);
    // Takes an unreleased waiter out of the queue.
    void Dequeue(Waiter& waiter) QOR_REQUIRES(m_lock);
    // A waiter of this event is guarded by this event's lock, which the analysis cannot see
    // through the queue: holding the one is holding the other.
    void HoldsLockOf([[maybe_unused]] const Waiter& waiter) const QOR_REQUIRES(m_lock)
        QOR_ASSERT_CAPABILITY(waiter.m_event.m_lock)
    {
    }

    mutable StdMutex m_lock;
    bool m_signalled QOR_GUARDED_BY(m_lock) = false;
    std::deque<Waiter*> m_queue QOR_GUARDED_BY(m_lock);
};

// SignalObjectAndWait with a mutex to release: queues the caller on `event`, releases one level of
// `mutex`, then waits. WAIT_FAILED with EPERM when the caller does not own the mutex.
QORCORE_INTERNAL WaitOutcome SignalObjectAndWait(KernelMutex& mutex, AutoResetEvent& event, std::uint32_t milliseconds);

// SignalObjectAndWait with an event to set: queues the caller on `event`, sets `toSet`, then waits.
QORCORE_INTERNAL WaitOutcome SignalObjectAndWait(AutoResetEvent& toSet, AutoResetEvent& event, std::uint32_t milliseconds);

} // namespace Platform
} // namespace Qor
