// RefCountedObject.cpp - the reference count under its mutex and the poll for zero.
#include "Infrastructure/QorCore/RefCountedObject.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/Time.h"
#include "Threads/UnboundedWait.h"

namespace Qor {
namespace Core {

// Counts references under a mutex and lets a caller poll until none are left; Release() only
// lowers the count and returns it, deleting nothing, and the destructor asserts that the count is
// zero.
RefCountedObject::RefCountedObject() : m_refCount(0) {}

RefCountedObject::~RefCountedObject()
{
    Lock lock(m_mutex, UnboundedWait());
    QOR_ASSERT(m_refCount == 0);
}

int RefCountedObject::AddRef()
{
    Lock lock(m_mutex, UnboundedWait());
    return ++m_refCount;
}

int RefCountedObject::Release()
{
    Lock lock(m_mutex, UnboundedWait());
    --m_refCount;
    QOR_ASSERT(m_refCount >= 0);
    return m_refCount;
}

int RefCountedObject::GetRefCount() const
{
    Lock lock(m_mutex, UnboundedWait());
    return m_refCount;
}

// GetRefCount() gives up the lock before each sleep, so other threads can release meanwhile. The
// loop also sleeps after its last check, so the count is read afresh for the result.
bool RefCountedObject::PollForZeroRefCount(const Elapse& total, const Elapse& interval)
{
    const Time deadline(total);
    bool polling = true;
    while (polling) {
        polling = GetRefCount() > 0 && deadline > Time();
        ::QorSleep(interval, false);
    }
    return GetRefCount() == 0;
}

} // namespace Core
} // namespace Qor
