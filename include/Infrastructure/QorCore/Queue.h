// Queue.h - a named, bounded FIFO between producer and consumer threads, with high-watermark reports.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/Semaphore.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"
#include "Infrastructure/QorCore/Types.h"

#include <cstddef>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <typeinfo>
#include <utility>

namespace Qor {
namespace Core {

namespace QueueSupport {
// "Queue #%d" with the next number of the element type (keyed by its RawTypeName), from 0.
QORCORE_API std::string DefaultName(const char* elementTypeName);
// Writes the report for `count` items to standard error and flushes it: "new high watermark"
// below the hard limit, "reached hard limit" at it.
QORCORE_API void WriteReport(const std::string& name, std::uint32_t count, std::uint32_t hardLimit);
// Calls body(argument) with the calling thread's cancellation disabled.
QORCORE_API void CallUncancellable(void (*body)(void* argument), void* argument);
// The unbounded wait of the library's locks.
QORCORE_API const Elapse& Unbounded();
} // namespace QueueSupport

// Producers Push (refused at the hard limit); consumers wait on GetSemaphore(), call RelayRelease,
// then Pop. To stop consumers, make their own stop condition true, then SetReleaseWaiters(true):
// every wait on the semaphore then returns at once. Reports go to standard error while the queue's
// mutex is held, so never push while holding a lock that the process-name lookup takes. `T` must
// be default-constructible and copy-assignable. Thread-safe.
template <class T> class Queue {
public:
    typedef void (*PerItem)(T& item);

    Queue(const std::string& name, PerItem perItem, unsigned reportThreshold, unsigned reportStep, unsigned hardLimit)
        : m_name(name.empty() ? QueueSupport::DefaultName(RawTypeName(typeid(T))) : name), m_perItem(perItem),
          m_reportThreshold(reportThreshold), m_reportStep(reportStep), m_hardLimit(hardLimit), m_lastReported(0),
          m_highWatermark(0), m_releaseWaiters(false)
    {
    }
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;
    // Hands every item left, oldest first, to the per-item function (with cancellation disabled).
    virtual ~Queue()
    {
        QueueSupport::CallUncancellable([](void* queue) { static_cast<Queue*>(queue)->Drain(); }, this);
    }

    // Appends the item; false (and nothing stored) when the hard limit is reached.
    bool Push(const T& item) { return Append(item); }
    bool Push(T&& item) { return Append(std::move(item)); }

    // Takes the oldest item; false, `item` unchanged, when empty. Does not touch the semaphore.
    bool Pop(T& item)
    {
        const Lock lock(m_mutex, QueueSupport::Unbounded());
        if (m_items.empty()) {
            return false;
        }
        item = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }

    // Moves every queued item, oldest first, to the end of `items` under one hold of the mutex, and
    // takes the semaphore units posted for them beyond the one the caller's wait took. Returns
    // how many it moved.
    std::size_t PopAll(std::deque<T>& items)
    {
        std::size_t taken = 0;
        {
            const Lock lock(m_mutex, QueueSupport::Unbounded());
            taken = m_items.size();
            if (items.empty()) {
                items.swap(m_items);
            } else {
                std::move(m_items.begin(), m_items.end(), std::back_inserter(items));
                m_items.clear();
            }
        }
        for (std::size_t unit = 1; unit < taken; ++unit) {
            m_semaphore.TryWait();
        }
        return taken;
    }

    // Pops every item, handing each to the per-item function when there is one.
    void Drain()
    {
        T item;
        while (Pop(item)) {
            if (m_perItem != nullptr) {
                m_perItem(item);
            }
        }
    }

    std::size_t GetCount()
    {
        const Lock lock(m_mutex, QueueSupport::Unbounded());
        return m_items.size();
    }

    // Switching on posts the semaphore once; switching off posts nothing.
    void SetReleaseWaiters(bool release)
    {
        if (m_releaseWaiters.exchange(release) != release && release) {
            m_semaphore.Post(1);
        }
    }

    // Called by a consumer right after its wait: in release mode, wakes the next waiter. Takes no
    // lock: a consumer woken by the switch's post sees the switch through the semaphore.
    void RelayRelease()
    {
        if (m_releaseWaiters.load()) {
            m_semaphore.Post(1);
        }
    }

    // Records a new maximum and reports it from the threshold on, once per step and at the limit.
    void UpdateHighWatermark()
    {
        const Lock lock(m_mutex, QueueSupport::Unbounded());
        ReportHighWatermark();
    }

    Semaphore& GetSemaphore() { return m_semaphore; }
    const std::string& GetName() const { return m_name; }

private:
    template <class U> bool Append(U&& item)
    {
        {
            const Lock lock(m_mutex, QueueSupport::Unbounded());
            if (m_items.size() >= m_hardLimit) {
                return false;
            }
            m_items.push_back(std::forward<U>(item));
            ReportHighWatermark();
        }
        m_semaphore.Post(1);
        return true;
    }

    void ReportHighWatermark() QOR_REQUIRES(m_mutex)
    {
        const std::uint32_t count = static_cast<std::uint32_t>(m_items.size());
        if (count <= m_highWatermark) {
            return;
        }
        m_highWatermark = count;
        if (count < m_reportThreshold || (count < m_lastReported + m_reportStep && count < m_hardLimit)) {
            return;
        }
        QueueSupport::WriteReport(m_name, count, m_hardLimit);
        m_lastReported = m_highWatermark;
    }

    Semaphore m_semaphore;
    Mutex m_mutex;
    std::deque<T> m_items QOR_GUARDED_BY(m_mutex);
    const std::string m_name;
    const PerItem m_perItem;
    const std::uint32_t m_reportThreshold;
    const std::uint32_t m_reportStep;
    const std::uint32_t m_hardLimit;
    std::uint32_t m_lastReported QOR_GUARDED_BY(m_mutex);
    std::uint32_t m_highWatermark QOR_GUARDED_BY(m_mutex);
    std::atomic<bool> m_releaseWaiters;
};

} // namespace Core
} // namespace Qor
