// Notification.h - the observer mechanism: notifications, their listeners and the listener lists.
#pragma once

#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"
#include "Infrastructure/QorCore/Warning.h"

#include <atomic>
#include <unordered_set>
#include <vector>

namespace Qor {
namespace Core {

class NotificationListener;
class NotificationSupport;

// One event: calls the matching operation of each listener it is broadcast to.
class QORCORE_API Notification {
public:
    Notification() = default;
    Notification(const Notification&) = default;
    Notification& operator=(const Notification&) = default;
    virtual ~Notification();

    virtual void Notify(NotificationListener& listener) = 0;
};

// The root of every listener class.
struct QORCORE_API IQorNotificationListener {
    virtual void AddNotificationSource(NotificationSupport& source) = 0;
    virtual void RemoveNotificationSource(NotificationSupport& source) = 0;
    virtual ~IQorNotificationListener();
};

// A listener that remembers the sources it is registered with and leaves them when destroyed.
// A copy starts with no sources.
class QORCORE_API NotificationListener : public IQorNotificationListener {
public:
    NotificationListener();
    NotificationListener(const NotificationListener& other);
    NotificationListener& operator=(const NotificationListener& other);

    // Called by a source when it attaches or detaches this listener; clients use the source's
    // AddListener and RemoveListener instead.
    void AddNotificationSource(NotificationSupport& source) override;
    // Forgets the source and calls NotificationSourceIsRemoved, also for an unknown source.
    void RemoveNotificationSource(NotificationSupport& source) override;
    // Leaves every source; the derived hook is not called any more by then.
    ~NotificationListener() override;

protected:
    // Told that a source detached this listener, while the listener is still whole. Runs under
    // the source's mutex and this listener's.
    virtual void NotificationSourceIsRemoved(const NotificationSupport& source);

private:
    std::unordered_set<NotificationSupport*> m_sources QOR_GUARDED_BY(m_mutex);
    Mutex m_mutex;
};

// The list of listeners of one source. A broadcast copies the list under the source's mutex and
// tells the listeners outside it on the calling thread; a listener that throws becomes the warning
// ListenerErrorOnNotification and the broadcast goes on. A listener must outlive every broadcast
// that copied it.
class QORCORE_API NotificationSupport {
public:
    enum ENotificationOrder : int {
        eINSERTION_ORDER = 0, // the order in which the listeners were added
        eREVERSE_ORDER = 1    // newest first; any other value acts as eINSERTION_ORDER
    };

    explicit NotificationSupport(ENotificationOrder order = eINSERTION_ORDER);
    NotificationSupport(const NotificationSupport&) = delete;
    NotificationSupport& operator=(const NotificationSupport&) = delete;
    // Detaches every listener.
    virtual ~NotificationSupport();

    // Appends the listener unless it is there already.
    void AddListener(NotificationListener& listener) QOR_EXCLUDES(m_mutex);
    // Detaches the listener; an absent one is ignored. May be called from inside a broadcast.
    void RemoveListener(NotificationListener& listener);
    void RemoveAllListeners() QOR_EXCLUDES(m_mutex);
    // Tells every listener; never throws on behalf of a listener. Without listeners it takes no
    // lock and allocates nothing.
    void Broadcast(Notification& notification) QOR_EXCLUDES(m_mutex);
    // Read without the lock, so possibly stale while another thread changes the list.
    int GetNumListeners() const { return m_count.load(std::memory_order_relaxed); }
    bool HasListeners() const { return GetNumListeners() != 0; }

private:
    // Detaches every listener; the caller holds the source's mutex.
    void DetachAll() QOR_REQUIRES(m_mutex);

    std::vector<NotificationListener*> m_listeners QOR_GUARDED_BY(m_mutex);
    Mutex m_mutex;
    ENotificationOrder m_order;
    std::atomic<int> m_count;
};

} // namespace Core
} // namespace Qor

// A listener threw while it was told of a notification; %1% is what it threw.
QOR_WARNING_CLASS(ListenerErrorOnNotification, "Listener threw error during notification: %1%");
