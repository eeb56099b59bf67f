// queue.cpp - the queue and the thread pool against a std::mutex + condition_variable + deque queue
// and boost::asio::thread_pool, side by side.
#include "Infrastructure/QorCore/Callback.h"
#include "Infrastructure/QorCore/Queue.h"
#include "Infrastructure/QorCore/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace Qor::Core;

// Compares two queues under the same producers and consumers, then two thread pools under the same
// bursts of calls. BM_Queue relies on a shared protocol: Push, a Pop that returns false only when
// stopped and empty, and Stop after the last Push. Each run checks a sum at the end, so that lost
// work is reported as an error and not as speed.
constexpr int kITEMS = 200000;

// The library's queue with its consumer protocol: wait on the semaphore, relay, pop.
class QorQueue {
public:
    QorQueue() : m_queue("Bench", nullptr, 1u << 30, 1u << 30, 1u << 30) {}
    void Push(int item) { m_queue.Push(item); }
    // False once Stop was called and the queue is empty.
    bool Pop(int& item)
    {
        for (;;) {
            m_queue.GetSemaphore().Wait();
            m_queue.RelayRelease();
            if (m_queue.Pop(item)) {
                return true;
            }
            // Looked at only after a failed pop, so items still queued at Stop are handed out
            // first. A failed pop without Stop goes back to waiting.
            if (m_stopped.load()) {
                return false;
            }
        }
    }
    void Stop()
    {
        // Set before the waiters are released: a consumer woken earlier could still read false and
        // wait again.
        m_stopped = true;
        m_queue.SetReleaseWaiters(true);
    }

private:
    Queue<int> m_queue;
    std::atomic<bool> m_stopped{false};
};

class StdQueue {
public:
    void Push(int item)
    {
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_items.push_back(item);
        }
        // Notifies after the guard is gone, so the woken consumer does not run straight into a
        // held mutex.
        m_ready.notify_one();
    }
    bool Pop(int& item)
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_ready.wait(guard, [this] { return !m_items.empty() || m_stopped; });
        // The wait ends with an empty queue only when stopped.
        if (m_items.empty()) {
            return false;
        }
        item = m_items.front();
        m_items.pop_front();
        return true;
    }
    void Stop()
    {
        {
            // Without the mutex, the flag could change between a consumer's check and its sleep,
            // and that consumer would miss the notification.
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_stopped = true;
        }
        m_ready.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<int> m_items;
    bool m_stopped = false;
};

// kITEMS items from range(0) producers to range(1) consumers per iteration.
template <class Q> void BM_Queue(benchmark::State& state)
{
    const int producers = static_cast<int>(state.range(0));
    const int consumers = static_cast<int>(state.range(1));
    for (auto _ : state) {
        Q queue;
        std::atomic<long long> sum{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < consumers; ++c) {
            threads.emplace_back([&] {
                // Summed locally and added once, so that consumers do not contend for the atomic
                // on every item.
                long long own = 0;
                for (int item; queue.Pop(item);) {
                    own += item;
                }
                sum += own;
            });
        }
        std::vector<std::thread> producing;
        for (int p = 0; p < producers; ++p) {
            producing.emplace_back([&, p] {
                // Producers take interleaved numbers: of four, producer 1 pushes 1, 5, 9 and so
                // on, so each number below kITEMS is pushed exactly once.
                for (int i = p; i < kITEMS; i += producers) {
                    queue.Push(i);
                }
            });
        }
        for (std::thread& producer : producing) {
            producer.join();
        }
        // Must follow the joins above, or consumers could leave while items are still being
        // pushed.
        queue.Stop();
        for (std::thread& consumer : threads) {
            consumer.join();
        }
        // The expected sum is 19999900000, too large for 32 bits, hence the cast before
        // multiplying.
        if (sum != static_cast<long long>(kITEMS) * (kITEMS - 1) / 2) {
            state.SkipWithError("items lost");
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kITEMS);
}
BENCHMARK_TEMPLATE(BM_Queue, QorQueue)->Args({1, 1})->Args({4, 1})->Args({4, 4})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Queue, StdQueue)->Args({1, 1})->Args({4, 1})->Args({4, 4})->UseRealTime()->Unit(benchmark::kMillisecond);

// Makes 18000 / 900 = 20 full bursts per iteration; a kBURST that does not divide it would send
// more calls than the final check expects.
constexpr int kCALLS = 18000;
constexpr int kBURST = 900; // below the pool queue's report threshold of 1000
constexpr int kPOOL_THREADS = 4;

class Counter {
public:
    void Add(int amount) { m_sum.fetch_add(amount, std::memory_order_relaxed); }
    long long Sum() const { return m_sum.load(); }

private:
    std::atomic<long long> m_sum{0};
};

// kCALLS calls in bursts, each awaited, through the pool of kPOOL_THREADS threads.
void BM_ThreadPool(benchmark::State& state)
{
    Counter counter;
    // One callback serves all calls. It and the counter are declared before the pool and so are
    // destroyed after it.
    MethodCallbackArg<Counter, int> callback(&counter, &Counter::Add);
    ThreadPool<int> pool("BenchPool", kPOOL_THREADS);
    pool.Start();
    for (auto _ : state) {
        for (int sent = 0; sent < kCALLS; sent += kBURST) {
            for (int i = 0; i < kBURST; ++i) {
                // A refused call is offered again until it is accepted, since the final check
                // counts on each one.
                while (!pool.Execute(&callback, 1)) {
                    std::this_thread::yield();
                }
            }
            pool.WaitUntilIdle(Elapse(60, Elapse::Seconds));
        }
    }
    if (counter.Sum() != static_cast<long long>(state.iterations()) * kCALLS) {
        state.SkipWithError("calls lost");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCALLS);
}
BENCHMARK(BM_ThreadPool)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_AsioThreadPool(benchmark::State& state)
{
    Counter counter;
    boost::asio::thread_pool pool(kPOOL_THREADS);
    std::mutex mutex;
    std::condition_variable idle;
    int pending = 0;
    for (auto _ : state) {
        for (int sent = 0; sent < kCALLS; sent += kBURST) {
            {
                const std::lock_guard<std::mutex> guard(mutex);
                // Set to the whole burst before the first post; counting up while posting could
                // reach zero early and end the wait too soon.
                pending = kBURST;
            }
            for (int i = 0; i < kBURST; ++i) {
                boost::asio::post(pool, [&] {
                    counter.Add(1);
                    const std::lock_guard<std::mutex> guard(mutex);
                    if (--pending == 0) {
                        idle.notify_one();
                    }
                });
            }
            std::unique_lock<std::mutex> guard(mutex);
            idle.wait(guard, [&] { return pending == 0; });
        }
    }
    pool.join();
    if (counter.Sum() != static_cast<long long>(state.iterations()) * kCALLS) {
        state.SkipWithError("calls lost");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCALLS);
}
BENCHMARK(BM_AsioThreadPool)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
