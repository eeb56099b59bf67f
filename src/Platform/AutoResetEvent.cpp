// AutoResetEvent.cpp - the event stand-in: a signal flag and a queue of waiters under a std::mutex.
#include "Platform/AutoResetEvent.h"

#include "Platform/OsThread.h"
#include "Platform/WaitDeadline.h"
#include <algorithm>

namespace Qor {
namespace Platform {

namespace {

// Waits without limit still wake now and then; a release is never missed, since it is recorded
// in the waiter under the lock.
constexpr std::chrono::seconds kEventSlice(60);

} // namespace

// Taking the signal and queuing happen under one lock, so a Set falls either before, and is taken
// here, or after, and finds this waiter in the queue.
AutoResetEvent::Waiter::Waiter(AutoResetEvent& event) : m_event(event)
{
    const StdLock guard(event.m_lock);
    if (event.m_signalled) {
        event.m_signalled = false;
        m_released = true;
    } else {
        event.m_queue.push_back(this);
        m_queued = true;
    }
}

// The queue holds plain pointers to waiters, so this one must be out of it before its memory goes,
// also when a cancelled wait unwinds the stack.
AutoResetEvent::Waiter::~Waiter() { m_event.Leave(*this); }

WaitOutcome AutoResetEvent::Waiter::Wait(std::uint32_t milliseconds)
{
    const WaitDeadline deadline(milliseconds);
    StdUniqueLock guard(m_event.m_lock);
    AtCancellationPoint([&]() QOR_REQUIRES(m_event.m_lock) {
        // The loop rechecks the flag after each wake, since a slice may end or the condition
        // variable may wake without a release.
        while (!m_released && !deadline.Expired()) {
            m_wake.wait_until(guard.Native(), deadline.NextWake(kEventSlice));
        }
    });
    // The flag decides, not the clock: a release recorded just as the time ran out still counts.
    // The lock is still held, so no Set can choose this waiter before it leaves the queue.
    if (!m_released) {
        m_event.Dequeue(*this);
        return WaitOutcome{WAIT_TIMEOUT, 0};
    }
    return WaitOutcome{WAIT_OBJECT_0, 0};
}

void AutoResetEvent::Leave(Waiter& waiter)
{
    const StdLock guard(m_lock);
    Dequeue(waiter);
}

void AutoResetEvent::Dequeue(Waiter& waiter)
{
    HoldsLockOf(waiter);
    // Set has already popped a released waiter; the search would then find nothing, and erasing
    // the end iterator is undefined. Clearing m_queued makes the destructor's second call
    // harmless.
    if (waiter.m_queued && !waiter.m_released) {
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), &waiter));
        waiter.m_queued = false;
    }
}

void AutoResetEvent::Set()
{
    const StdLock guard(m_lock);
    // The signal is a flag, not a count: two calls without a waiter release one later wait.
    if (m_queue.empty()) {
        m_signalled = true;
        return;
    }
    Waiter& released = *m_queue.front();
    m_queue.pop_front();
    HoldsLockOf(released);
    released.m_released = true;
    // Notified under the lock, because the released thread needs that lock to return and destroy
    // its waiter; after unlocking, m_wake might be gone.
    released.m_wake.notify_one();
}

void AutoResetEvent::Reset()
{
    const StdLock guard(m_lock);
    m_signalled = false;
}

WaitOutcome AutoResetEvent::Wait(std::uint32_t milliseconds)
{
    Waiter waiter(*this);
    return waiter.Wait(milliseconds);
}

std::size_t AutoResetEvent::QueuedWaiters() const
{
    const StdLock guard(m_lock);
    return m_queue.size();
}

WaitOutcome SignalObjectAndWait(KernelMutex& mutex, AutoResetEvent& event, std::uint32_t milliseconds)
{
    // Checked before queuing, so a failed call neither takes a pending signal nor touches the
    // queue.
    if (!mutex.IsOwnedByCurrentThread()) {
        return WaitFailed(EPERM);
    }
    // Queued before the mutex is released: a thread that then gets the mutex and sets the event
    // already finds this caller waiting.
    AutoResetEvent::Waiter waiter(event);
    mutex.Release();
    return waiter.Wait(milliseconds);
}

WaitOutcome SignalObjectAndWait(AutoResetEvent& toSet, AutoResetEvent& event, std::uint32_t milliseconds)
{
    AutoResetEvent::Waiter waiter(event);
    toSet.Set();
    return waiter.Wait(milliseconds);
}

} // namespace Platform
} // namespace Qor
