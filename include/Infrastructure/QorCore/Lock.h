// Lock.h - the scope lock that holds any IMutex until it goes out of scope.
#pragma once

#include "Infrastructure/QorCore/Mutex.h"

namespace Qor {
namespace Core {

// Holds at most one IMutex, taken in the constructor (or by Reset) and released in the destructor.
// A Lock belongs to the thread that created it.
class QORCORE_API Lock {
public:
    // Locks `mutex` with `timeout`; an exception from the lock leaves nothing held.
    Lock(const IMutex& mutex, const Elapse& timeout) : m_Mutex(const_cast<IMutex*>(&mutex))
    {
        if (m_Mutex == nullptr) {
            ReportNullMutex(QOR_CODE_CONTEXT());
            return;
        }
        m_Mutex->Lock(timeout);
    }
    ~Lock() { Release(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // Holds `mutex` from now on: nothing happens when it is the one held; otherwise the held one
    // is released first. When the new lock throws, nothing is held.
    void Reset(const IMutex& mutex, const Elapse& timeout);
    // Releases the held mutex early, if any.
    void Release()
    {
        if (m_Mutex != nullptr) {
            m_Mutex->Unlock();
            m_Mutex = nullptr;
        }
    }

private:
    static void ReportNullMutex(const CodeContext& context);

    IMutex* m_Mutex;
};

} // namespace Core
} // namespace Qor
