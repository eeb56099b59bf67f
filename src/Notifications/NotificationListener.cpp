// NotificationListener.cpp - notifications, listeners and the global notification lock.
#include "Infrastructure/QorCore/Notification.h"

#include "Infrastructure/QorCore/Lock.h"
#include "Notifications/NotificationLock.h"
#include "Threads/UnboundedWait.h"

#include <new>

namespace Qor {
namespace Core {

Mutex& GlobalNotificationLock()
{
    // Built in place in static storage and never destroyed: no heap block for a leak checker to
    // report once the library is unmapped.
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex& lock = *new (storage) Mutex;
    return lock;
}

Notification::~Notification() = default;

IQorNotificationListener::~IQorNotificationListener() = default;

NotificationListener::NotificationListener() = default;

NotificationListener::NotificationListener(const NotificationListener&) : IQorNotificationListener() {}

NotificationListener& NotificationListener::operator=(const NotificationListener&) { return *this; }

void NotificationListener::AddNotificationSource(NotificationSupport& source)
{
    Lock lock(m_mutex, UnboundedWait());
    m_sources.insert(&source);
}

void NotificationListener::RemoveNotificationSource(NotificationSupport& source)
{
    Lock lock(m_mutex, UnboundedWait());
    m_sources.erase(&source);
    NotificationSourceIsRemoved(source);
}

void NotificationListener::NotificationSourceIsRemoved(const NotificationSupport&) {}

NotificationListener::~NotificationListener()
{
    // Nothing here throws: the unbounded lock only blocks, and the base operations run by now.
    Lock global(GlobalNotificationLock(), UnboundedWait());
    std::unordered_set<NotificationSupport*> sources;
    {
        // Released before the sources are called, which take their own mutex and then ours.
        Lock lock(m_mutex, UnboundedWait());
        sources.swap(m_sources);
    }
    for (NotificationSupport* source : sources) {
        source->RemoveListener(*this);
    }
}

} // namespace Core
} // namespace Qor
