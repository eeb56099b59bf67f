// mutex.cpp - Mutex through a scope Lock against std::recursive_mutex, alone and contended.
#include "Infrastructure/QorCore/Lock.h"
#include "Threads/UnboundedWait.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

// Each benchmark increments a counter under a lock whose mutex is a function-local static, so all
// threads of a run contend for the same one. The unbounded wait is built once per thread, outside
// the timed loop.
void QorMutexScopeLock(benchmark::State& state)
{
    static Qor::Core::Mutex mutex;
    static long long value = 0;
    const Qor::Core::Elapse unbounded = Qor::Core::UnboundedWait();
    for (auto _ : state) {
        Qor::Core::Lock lock(mutex, unbounded);
        ++value;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(QorMutexScopeLock)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

void StdRecursiveMutexLockGuard(benchmark::State& state)
{
    static std::recursive_mutex mutex;
    static long long value = 0;
    for (auto _ : state) {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        ++value;
        // Forces the counter to memory in each pass, so the increments cannot be merged.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(StdRecursiveMutexLockGuard)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

} // namespace
