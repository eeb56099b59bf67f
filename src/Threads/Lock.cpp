// Lock.cpp - the scope lock.
#include "Infrastructure/QorCore/Lock.h"

#include "Infrastructure/QorCore/Assert.h"

namespace Qor {
namespace Core {

// The scope lock holds whichever mutex it was given; the analysis checks its callers.
IMutex* Lock::Take(const IMutex* mutex, const Elapse& timeout) QOR_NO_THREAD_SAFETY_ANALYSIS
{
    IMutex* const taken = const_cast<IMutex*>(mutex);
    if (taken == nullptr) {
        AssertFailed("m_Mutex != 0", QOR_CODE_CONTEXT());
        return nullptr;
    }
    taken->Lock(timeout);
    return taken;
}

void Lock::Reset(const IMutex& mutex, const Elapse& timeout) QOR_NO_THREAD_SAFETY_ANALYSIS
{
    IMutex* next = const_cast<IMutex*>(&mutex);
    if (next == m_Mutex) {
        return;
    }
    Release();
    next->Lock(timeout);
    m_Mutex = next;
}

} // namespace Core
} // namespace Qor
