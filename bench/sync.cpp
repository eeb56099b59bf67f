// sync.cpp - benchmarks of the readers-writer mutex and the semaphore against the standard library.
#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "Infrastructure/QorCore/Semaphore.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

void BM_ReadersWriterMutexShared(benchmark::State& state)
{
    static Qor::Core::ReadersWriterMutex mutex;
    for (auto _ : state) {
        const Qor::Core::ReaderLock lock(mutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadersWriterMutexShared)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

void BM_StdSharedMutexShared(benchmark::State& state)
{
    static std::shared_mutex mutex;
    for (auto _ : state) {
        const std::shared_lock<std::shared_mutex> lock(mutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StdSharedMutexShared)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// One round trip per iteration: this thread posts a ping and waits for the partner's pong.
void BM_SemaphorePingPong(benchmark::State& state)
{
    Qor::Core::Semaphore ping;
    Qor::Core::Semaphore pong;
    std::atomic<bool> stop{false};
    std::thread partner([&] {
        for (;;) {
            ping.Wait();
            if (stop) {
                return;
            }
            pong.Post(1);
        }
    });
    for (auto _ : state) {
        ping.Post(1);
        pong.Wait();
    }
    stop = true;
    ping.Post(1);
    partner.join();
}
BENCHMARK(BM_SemaphorePingPong)->UseRealTime();

// The same round trip through a std::mutex, a turn flag and two std::condition_variables.
void BM_ConditionVariablePingPong(benchmark::State& state)
{
    std::mutex lock;
    std::condition_variable pinged;
    std::condition_variable ponged;
    enum { kIdle, kPing, kStop } turn = kIdle;
    std::thread partner([&] {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            pinged.wait(guard, [&] { return turn != kIdle; });
            if (turn == kStop) {
                return;
            }
            turn = kIdle;
            ponged.notify_one();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> guard(lock);
        turn = kPing;
        pinged.notify_one();
        ponged.wait(guard, [&] { return turn == kIdle; });
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        turn = kStop;
    }
    pinged.notify_one();
    partner.join();
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime();

} // namespace
