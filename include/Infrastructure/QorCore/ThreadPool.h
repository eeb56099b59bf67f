// ThreadPool.h - a fixed set of threads that run queued callbacks with their arguments.
#pragma once

#include "Infrastructure/QorCore/Callback.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/Queue.h"
#include "Infrastructure/QorCore/Task.h"
#include "Infrastructure/QorCore/Thread.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Qor {
namespace Core {

// Threads "<name>_0" ... each run the pool itself as their task: they take queued calls in order
// (each call runs on exactly one thread; with several threads calls may finish in any order), and
// what a callback throws is discarded. The queue holds at most 3000 calls. A callback must outlive
// every call queued with it. Destroying the pool stops its threads, waits without limit for calls
// in progress to return, and drops the calls still queued. Thread-safe.
template <class T> class ThreadPool : public Task {
public:
    struct TaskCallback {
        CallbackArg<T>* callback;
        T argument;
    };

    // The threads are made here (none for a count below 1) and started by Start.
    ThreadPool(const std::string& name, int threadCount)
        : m_name(name), m_queue("", nullptr, 1000, 100, 3000), m_condition(true), m_pending(0)
    {
        for (int i = 0; i < threadCount; ++i) {
            std::string threadName;
            m_threads.push_back(Thread::Create(FormatString(threadName, "%s_%d", name.c_str(), i)));
        }
    }
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    ~ThreadPool() override
    {
        QueueSupport::CallUncancellable([](void* pool) { static_cast<ThreadPool*>(pool)->StopThreads(); }, this);
    }

    // Starts every thread without waiting for it.
    void Start()
    {
        const Lock lock(m_condition, QueueSupport::Unbounded());
        for (const boost::shared_ptr<Thread>& thread : m_threads) {
            thread->Start(boost::shared_ptr<Task>(this, NoDelete()), Elapse(0));
        }
    }

    // Queues one call; false, and nothing queued, when the queue is full.
    bool Execute(CallbackArg<T>* callback, T argument)
    {
        const boost::shared_ptr<TaskCallback> call(new TaskCallback{callback, argument});
        m_pending.fetch_add(1);
        if (!m_queue.Push(call)) {
            Finished();
            return false;
        }
        return true;
    }

    // Waits at most `timeout` until every queued call has finished; whether they have.
    bool WaitUntilIdle(const Elapse& timeout)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(timeout.GetRawTimerTicks() * 100);
        const Lock lock(m_condition, QueueSupport::Unbounded());
        while (m_pending.load() != 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            m_condition.TimedWait(Elapse(static_cast<int64>(left.count()), Elapse::Milliseconds));
        }
        return true;
    }

    // The number of calls queued and not yet finished.
    std::uint32_t GetPendingCount() { return m_pending.load(); }

    // Each pool thread's body.
    int Run(TaskDirective& directive) override
    {
        while (!directive.MustStop()) {
            m_queue.GetSemaphore().Wait();
            m_queue.RelayRelease();
            boost::shared_ptr<TaskCallback> call;
            if (m_queue.Pop(call)) {
                RunCall(*call);
            }
        }
        return 0;
    }

private:
    void RunCall(TaskCallback& call)
    {
        try {
            call.callback->Invoke(call.argument);
        } catch (...) {
            Platform::RethrowIfCancellation();
        }
        Finished();
    }

    // One queued call less; the last one wakes every idle wait. The wait reads the count under the
    // condition's lock, so taking it before the broadcast loses no wake-up.
    void Finished()
    {
        if (m_pending.fetch_sub(1) == 1) {
            const Lock lock(m_condition, QueueSupport::Unbounded());
            m_condition.Broadcast();
        }
    }

    void StopThreads()
    {
        for (const boost::shared_ptr<Thread>& thread : m_threads) {
            thread->Stop(Elapse(0));
        }
        m_queue.SetReleaseWaiters(true);
        for (const boost::shared_ptr<Thread>& thread : m_threads) {
            thread->WaitForState(Thread::eTHREAD_NOT_RUNNING);
        }
        m_queue.Drain();
        m_threads.clear();
    }

    std::string m_name;
    std::vector<boost::shared_ptr<Thread>> m_threads;
    Queue<boost::shared_ptr<TaskCallback>> m_queue;
    Condition m_condition;
    std::atomic<std::uint32_t> m_pending;
};

} // namespace Core
} // namespace Qor
