// Condition.h - a condition variable that carries its own re-entrant lock.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/Warning.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Raised (not thrown) when an alertable wait of a Condition is ended by an APC; the library's
// waits are not alertable.
QOR_WARNING_CLASS(ConditionWaitEndedByAPC, "A wait on a Condition object was ended by a unser mode APC");

namespace Qor {
namespace Platform {
class AutoResetEvent;
class KernelMutex;
} // namespace Platform

namespace Core {

// A condition variable with its own lock, itself an IMutex: take the lock with a scope Lock, test
// the predicate, and Wait or TimedWait, which give the lock up while waiting and hold it again when
// they return or raise. Signal, Broadcast and Notify are called with the lock held. Wakings can be
// spurious: re-test the predicate in a loop. Thread-safe. Errors are OSErrors under
// "Qor.Core.Condition"; they are thrown.
class QORCORE_API Condition : public IMutex {
public:
    // `broadcastOnNotify` chooses what Notify does.
    explicit Condition(bool broadcastOnNotify = true);
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;
    ~Condition() override;

    // Takes the lock (re-entrant), without limit for the unbounded wait, else within `timeout`.
    // Raises "Attempt to acquire lock timed out" on time-out and "Attempt to acquire lock
    // abandoned" when the last owner ended while holding it (the lock is then not held).
    void Lock(const Elapse& timeout) override;
    // As Lock, but a time-out returns false.
    bool TryLock(const Elapse& timeout = Elapse(0)) override;
    // Gives up one level of the lock; does nothing for a thread that does not hold it.
    void Unlock() override;

    // Waits without limit to be woken. Call with the lock held exactly once.
    void Wait();
    // Waits at most `timeout` (in whole milliseconds modulo 2^32; the unbounded wait is a wait of
    // 4294966296 ms); true when woken, false on time-out. Call with the lock held exactly once.
    bool TimedWait(const Elapse& timeout);
    // Wakes one waiter; nothing (and nothing kept for later) when nobody waits.
    void Signal();
    // Wakes every thread waiting now and returns once each has been released; they then take the
    // lock in turn after the caller gives it up.
    void Broadcast();
    // Broadcast or Signal, as chosen at construction.
    void Notify();

private:
    std::uint32_t WaitForSignal(std::uint32_t milliseconds, int& error);
    void LeaveWait(bool signalled);
    friend class ConditionWaitLeave;

    bool m_broadcastOnNotify;
    std::unique_ptr<Platform::AutoResetEvent> m_hConditionSignal;
    std::unique_ptr<Platform::AutoResetEvent> m_hBroadcastCompleteSignal;
    std::unique_ptr<Platform::KernelMutex> m_hMutex;
    std::atomic<std::int32_t> m_waiters;
    std::atomic<bool> m_broadcasting;
};

} // namespace Core
} // namespace Qor
