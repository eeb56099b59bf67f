// Lock.cpp - the scope lock.
#include "Infrastructure/QorCore/Lock.h"

#include "Infrastructure/QorCore/Assert.h"

namespace Qor {
namespace Core {

Lock::Lock(const IMutex& mutex, const Elapse& timeout) : m_Mutex(const_cast<IMutex*>(&mutex))
{
    if (m_Mutex == nullptr) {
        AssertFailed("m_Mutex != 0", QOR_CODE_CONTEXT());
        return;
    }
    try {
        m_Mutex->Lock(timeout);
    } catch (...) {
        m_Mutex = nullptr;
        throw;
    }
}

Lock::~Lock() { Release(); }

void Lock::Reset(const IMutex& mutex, const Elapse& timeout)
{
    IMutex* next = const_cast<IMutex*>(&mutex);
    if (next == m_Mutex) {
        return;
    }
    Release();
    next->Lock(timeout);
    m_Mutex = next;
}

void Lock::Release()
{
    if (m_Mutex != nullptr) {
        m_Mutex->Unlock();
        m_Mutex = nullptr;
    }
}

} // namespace Core
} // namespace Qor
