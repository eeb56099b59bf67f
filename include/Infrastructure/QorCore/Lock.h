// Lock.h - the scope lock that holds any IMutex until it goes out of scope.
#pragma once

#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

namespace Qor {
namespace Core {

// Holds at most one IMutex, taken in the constructor (or by Reset) and released in the destructor.
// A Lock belongs to the thread that created it.
class QOR_SCOPED_CAPABILITY QORCORE_API Lock {
public:
    // Locks `mutex` with `timeout`; an exception from the lock leaves nothing held. A null mutex is
    // reported as the failed assertion "m_Mutex != 0" and nothing is held.
    Lock(const IMutex& mutex, const Elapse& timeout) QOR_ACQUIRE(mutex) : m_Mutex(Take(&mutex, timeout)) {}
    ~Lock() QOR_RELEASE() { Release(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // Holds `mutex` from now on: nothing happens when it is the one held; otherwise the held one
    // is released first. When the new lock throws, nothing is held.
    void Reset(const IMutex& mutex, const Elapse& timeout);
    // Releases the held mutex early, if any.
    void Release() QOR_RELEASE()
    {
        if (m_Mutex != nullptr) {
            m_Mutex->Unlock();
            m_Mutex = nullptr;
        }
    }

private:
    // Out of line, where the address of a reference is a plain pointer that may be null.
    static IMutex* Take(const IMutex* mutex, const Elapse& timeout);

    IMutex* m_Mutex;
};

} // namespace Core
} // namespace Qor
