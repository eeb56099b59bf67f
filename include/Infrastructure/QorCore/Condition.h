// Condition.h - a condition variable that carries its own re-entrant lock.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"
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
struct WaitOutcome;
} // namespace Platform

namespace Core {

// A condition variable with its own lock, itself an IMutex: take the lock with a scope Lock, test
// the predicate, and Wait or TimedWait, which give the lock up while waiting and hold it again when
// they return or raise (or their thread is cancelled in them). Signal, Broadcast and Notify are
// called with the lock held. Wakings can be spurious: re-test the predicate in a loop. Thread-safe.
// Errors are OSErrors under "Qor.Core.Condition"; they are thrown.
class QOR_CAPABILITY("mutex") QORCORE_API Condition : public IMutex {
public:
    // `broadcastOnNotify` chooses what Notify does.
    explicit Condition(bool broadcastOnNotify = true);
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;
    ~Condition() override;

    // Takes the lock (re-entrant), without limit for the unbounded wait, else within `timeout`.
    // Raises "Attempt to acquire lock timed out" on time-out and "Attempt to acquire lock
    // abandoned" when the last owner ended while holding it (the lock is then not held).
    void Lock(const Elapse& timeout) override QOR_ACQUIRE();
    // As Lock, but a time-out returns false.
    bool TryLock(const Elapse& timeout = Elapse(0)) override QOR_TRY_ACQUIRE(true);
    // Gives up one level of the lock; does nothing for a thread that does not hold it.
    void Unlock() override QOR_RELEASE();

    // Waits without limit to be woken. Call with the lock held exactly once.
    void Wait() QOR_REQUIRES(this);
    // Waits at most `timeout` (in whole milliseconds modulo 2^32; the unbounded wait is a wait of
    // 4294966296 ms); true when woken, false on time-out. Call with the lock held exactly once.
    bool TimedWait(const Elapse& timeout) QOR_REQUIRES(this);
    // Wakes one waiter; nothing (and nothing kept for later) when nobody waits.
    void Signal() QOR_REQUIRES(this);
    // Wakes every thread waiting now and returns once each has been released; they then take the
    // lock in turn after the caller gives it up.
    void Broadcast() QOR_REQUIRES(this);
    // Broadcast or Signal, as chosen at construction.
    void Notify() QOR_REQUIRES(this);

private:
    Platform::WaitOutcome WaitForSignal(std::uint32_t milliseconds) QOR_REQUIRES(this);
    void LeaveWait(bool signalled);
    void TakeLockBack();
    friend class ConditionWaitLeave;
    friend class ConditionRelock;
    friend std::uint32_t ConditionWaiterCount(const Condition& condition);

    bool m_broadcastOnNotify;
    std::unique_ptr<Platform::AutoResetEvent> m_hConditionSignal;
    std::unique_ptr<Platform::AutoResetEvent> m_hBroadcastCompleteSignal;
    std::unique_ptr<Platform::KernelMutex> m_hMutex;
    // The waiter count in the low 31 bits and the broadcasting flag in the top bit: one word, so
    // that a broadcast starts only on the count it saw and a leaving waiter learns of it as it
    // leaves.
    std::atomic<std::uint32_t> m_waitState;
};

} // namespace Core
} // namespace Qor
