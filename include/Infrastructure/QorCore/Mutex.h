// Mutex.h - the lock interface of the library and its re-entrant in-process mutex.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <atomic>
#include <cstdint>

namespace Qor {
namespace Core {

// Every lock of the library that a scope Lock can take. Locks are re-entrant for their holder and
// released as often as taken. An Elapse of 2147483647 Seconds is the unbounded wait.
class QOR_CAPABILITY("mutex") QORCORE_API IMutex {
public:
    IMutex() = default;
    IMutex(const IMutex&) {}
    IMutex& operator=(const IMutex&) { return *this; }
    virtual ~IMutex();

    virtual void Lock(const Elapse& timeout) QOR_ACQUIRE() = 0;
    virtual bool TryLock(const Elapse& timeout = Elapse(0)) QOR_TRY_ACQUIRE(true) = 0;
    virtual void Unlock() QOR_RELEASE() = 0;
};

QOR_ERROR_CLASS(LockTimeout, LogicError, AlertInfo::eERROR, "Attempt to lock mutex timed out after waiting for %1%");
QOR_ERROR_CLASS(MutexDestroyedBeforeLockAcquired, LogicError, AlertInfo::eERROR,
                "A mutex object was destroyed before its lock could be acquired");

// The re-entrant in-process mutex. Destroying a Mutex that other threads still use is the
// caller's error; the destructor waits at most 5 s for the lock and 5 s more for pollers.
class QOR_CAPABILITY("mutex") QORCORE_API Mutex : public IMutex {
public:
    Mutex();
    ~Mutex() override;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Takes the lock: without limit for the unbounded wait, else within `timeout` or raises
    // LockTimeout ("Qor.Core.Mutex"). Once destruction has begun it returns at once without the lock.
    void Lock(const Elapse& timeout) override QOR_ACQUIRE();
    // Polls (without sleeping) until the lock is taken or `timeout` passed; a zero or negative
    // time-out makes one attempt. Raises MutexDestroyedBeforeLockAcquired when the mutex is being
    // destroyed.
    bool TryLock(const Elapse& timeout = Elapse(0)) override QOR_TRY_ACQUIRE(true);
    void Unlock() override QOR_RELEASE();

private:
    friend std::int32_t MutexWaiterCount(const Mutex& mutex);
    friend class MutexHold;

    // The platform's critical section, kept in place so that locking needs no indirection.
    alignas(8) unsigned char m_section[40];
    std::atomic<std::int32_t> m_waiters;
    std::atomic<bool> m_destroyed;
};

} // namespace Core
} // namespace Qor
