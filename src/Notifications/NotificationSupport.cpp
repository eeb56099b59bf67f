// NotificationSupport.cpp - the listener list of a source and its guarded broadcast.
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/Notification.h"

#include "Infrastructure/QorCore/Lock.h"
#include "Notifications/NotificationLock.h"
#include "Threads/UnboundedWait.h"

#include <algorithm>

namespace Qor {
namespace Core {

namespace {

// Keeps the listeners of one source and passes notifications to them one after another. Source and
// listener point at each other, so adding and removing update both sides, with the source's mutex
// taken before the listener's. An exception from one listener becomes a warning and the others are
// still notified.
void NotifyListener(Notification& notification, NotificationListener& listener)
{
    std::string failure;
    try {
        notification.Notify(listener);
        return;
    } catch (const Error& error) {
        failure = error.what();
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        // A cancellation must go on unwinding the thread and is not turned into a warning.
        Platform::RethrowIfCancellation();
        failure = "Unknown Error";
    }
    ListenerErrorOnNotification(failure).RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.NotificationSupport");
}

} // namespace

NotificationSupport::NotificationSupport(ENotificationOrder order) : m_order(order), m_count(0) {}

NotificationSupport::~NotificationSupport()
{
    // A listener's RemoveNotificationSource must not throw here: it would end the process.
    Lock global(GlobalNotificationLock(), UnboundedWait());
    Lock lock(m_mutex, UnboundedWait());
    DetachAll();
}

void NotificationSupport::AddListener(NotificationListener& listener)
{
    Lock lock(m_mutex, UnboundedWait());
    // A listener is held once, so adding it again changes nothing and it gets each broadcast a
    // single time.
    if (std::find(m_listeners.begin(), m_listeners.end(), &listener) != m_listeners.end()) {
        return;
    }
    m_listeners.push_back(&listener);
    m_count.store(static_cast<int>(m_listeners.size()));
    listener.AddNotificationSource(*this);
}

void NotificationSupport::RemoveListener(NotificationListener& listener)
{
    Lock lock(m_mutex, UnboundedWait());
    const auto it = std::find(m_listeners.begin(), m_listeners.end(), &listener);
    // An unknown listener is ignored, and its RemoveNotificationSource is not called.
    if (it == m_listeners.end()) {
        return;
    }
    listener.RemoveNotificationSource(*this);
    m_listeners.erase(it);
    m_count.store(static_cast<int>(m_listeners.size()));
}

void NotificationSupport::RemoveAllListeners()
{
    Lock lock(m_mutex, UnboundedWait());
    DetachAll();
}

// The caller must hold m_mutex, as the destructor and RemoveAllListeners do.
void NotificationSupport::DetachAll()
{
    for (NotificationListener* listener : m_listeners) {
        listener->RemoveNotificationSource(*this);
    }
    m_listeners.clear();
    m_count.store(0);
}

void NotificationSupport::Broadcast(Notification& notification)
{
    if (!HasListeners()) {
        return;
    }
    std::vector<NotificationListener*> listeners;
    {
        Lock lock(m_mutex, UnboundedWait());
        // The listeners are called from a copy and without the mutex, so a change to the list
        // during a broadcast does not disturb the loop and counts from the next one.
        listeners = m_listeners;
    }
    if (m_order == eREVERSE_ORDER) {
        std::reverse(listeners.begin(), listeners.end());
    }
    for (NotificationListener* listener : listeners) {
        if (listener != nullptr) {
            NotifyListener(notification, *listener);
        }
    }
}

} // namespace Core
} // namespace Qor
