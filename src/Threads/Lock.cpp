// Lock.cpp - the scope lock.
#include "Infrastructure/QorCore/Lock.h"

#include "Infrastructure/QorCore/Assert.h"

namespace Qor {
namespace Core {

void Lock::ReportNullMutex(const CodeContext& context) { AssertFailed("m_Mutex != 0", context); }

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

} // namespace Core
} // namespace Qor
