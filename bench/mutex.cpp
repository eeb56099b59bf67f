// mutex.cpp - uncontended Mutex through a scope Lock against std::recursive_mutex.
#include "Infrastructure/QorCore/Lock.h"
#include "Threads/UnboundedWait.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

void QorMutexScopeLock(benchmark::State& state)
{
    Qor::Core::Mutex mutex;
    const Qor::Core::Elapse unbounded = Qor::Core::UnboundedWait();
    for (auto _ : state) {
        Qor::Core::Lock lock(mutex, unbounded);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(QorMutexScopeLock);

void StdRecursiveMutexLockGuard(benchmark::State& state)
{
    std::recursive_mutex mutex;
    for (auto _ : state) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(StdRecursiveMutexLockGuard);

} // namespace
