// sync.cpp - the readers-writer mutex, the condition and the semaphore against their standard and
// POSIX peers, side by side.
#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "Infrastructure/QorCore/Semaphore.h"
#include "Threads/UnboundedWait.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

// The three readers-writer locks behind one shape: Read/ReadUnlock/Write/WriteUnlock.
struct QorReadersWriter {
    Qor::Core::ReadersWriterMutex mutex;
    void Read() { mutex.WaitReaderLock(); }
    void ReadUnlock() { mutex.ReaderUnlock(); }
    void Write() { mutex.WaitWriterLock(); }
    void WriteUnlock() { mutex.WriterUnlock(); }
};

struct StdSharedMutex {
    std::shared_mutex mutex;
    void Read() { mutex.lock_shared(); }
    void ReadUnlock() { mutex.unlock_shared(); }
    void Write() { mutex.lock(); }
    void WriteUnlock() { mutex.unlock(); }
};

struct PosixRwlock {
    // The static initializer makes the lock ready for use without a call to pthread_rwlock_init.
    pthread_rwlock_t lock = PTHREAD_RWLOCK_INITIALIZER;
    void Read() { pthread_rwlock_rdlock(&lock); }
    void ReadUnlock() { pthread_rwlock_unlock(&lock); }
    void Write() { pthread_rwlock_wrlock(&lock); }
    // POSIX releases both modes with one function, which is why both unlock methods make the same
    // call.
    void WriteUnlock() { pthread_rwlock_unlock(&lock); }
};

// Gives one lock per type RW, created on first use; the language makes that creation thread-safe.
// The threads of a case get the same object, and so do the read, write and mixed cases of that
// type, so each must leave it unlocked.
template <class RW> RW& Shared()
{
    static RW lock;
    return lock;
}

template <class RW> void BM_Read(benchmark::State& state)
{
    RW& lock = Shared<RW>();
    for (auto _ : state) {
        lock.Read();
        // Stops the compiler from moving or merging memory accesses across this point, so the lock
        // and unlock stay two separate steps around it.
        benchmark::ClobberMemory();
        lock.ReadUnlock();
    }
}
// The library runs the function body in all the threads at once, so the cases with 4 and 8 threads
// show what readers cost one another on a shared lock.
BENCHMARK_TEMPLATE(BM_Read, QorReadersWriter)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Read, StdSharedMutex)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Read, PosixRwlock)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

template <class RW> void BM_Write(benchmark::State& state)
{
    RW& lock = Shared<RW>();
    for (auto _ : state) {
        lock.Write();
        benchmark::ClobberMemory();
        lock.WriteUnlock();
    }
}
// Without a Threads setting this runs on one thread and measures an uncontended write lock.
BENCHMARK_TEMPLATE(BM_Write, QorReadersWriter)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Write, StdSharedMutex)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Write, PosixRwlock)->UseRealTime();

// 19 reads to one write per thread, over a shared counter.
template <class RW> void BM_ReadMostly(benchmark::State& state)
{
    RW& lock = Shared<RW>();
    static long long value = 0;
    // Starting from the thread index staggers the writes: thread 0 writes on its 20th iteration
    // and thread 7 on its 13th, so the threads do not all begin by writing together.
    unsigned turn = static_cast<unsigned>(state.thread_index());
    for (auto _ : state) {
        if (++turn % 20 == 0) {
            lock.Write();
            ++value;
            lock.WriteUnlock();
        } else {
            lock.Read();
            benchmark::DoNotOptimize(value);
            lock.ReadUnlock();
        }
    }
}
BENCHMARK_TEMPLATE(BM_ReadMostly, QorReadersWriter)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ReadMostly, StdSharedMutex)->Threads(8)->UseRealTime();
BENCHMARK_TEMPLATE(BM_ReadMostly, PosixRwlock)->Threads(8)->UseRealTime();

void BM_ConditionLock(benchmark::State& state)
{
    static Qor::Core::Condition condition;
    const Qor::Core::Elapse unbounded = Qor::Core::UnboundedWait();
    for (auto _ : state) {
        // The condition also serves as the mutex here. The lock object lives for one iteration, so
        // acquiring and releasing are both timed.
        const Qor::Core::Lock lock(condition, unbounded);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConditionLock)->Threads(1)->Threads(8)->UseRealTime();

void BM_StdMutexLock(benchmark::State& state)
{
    static std::mutex mutex;
    for (auto _ : state) {
        const std::lock_guard<std::mutex> lock(mutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StdMutexLock)->Threads(1)->Threads(8)->UseRealTime();

// One round trip per iteration through a Condition: this thread hands the turn over and waits
// until the partner hands it back.
void BM_ConditionPingPong(benchmark::State& state)
{
    Qor::Core::Condition condition(false);
    const Qor::Core::Elapse unbounded = Qor::Core::UnboundedWait();
    // A plain variable is enough because both threads touch it only while holding the lock. kPing
    // asks the partner for a reply, kIdle is that reply, and kStop ends the partner.
    enum { kIdle, kPing, kStop } turn = kIdle;
    std::thread partner([&] {
        const Qor::Core::Lock lock(condition, unbounded);
        for (;;) {
            // The state is tested before waiting and again after waking, so a signal sent before
            // the wait began is not missed and a wake-up without a new turn does no harm.
            while (turn == kIdle) {
                condition.Wait();
            }
            if (turn == kStop) {
                return;
            }
            turn = kIdle;
            // The partner still holds the lock when it signals. The main thread can go on only
            // once the partner waits again and gives the lock up.
            condition.Signal();
        }
    });
    for (auto _ : state) {
        const Qor::Core::Lock lock(condition, unbounded);
        turn = kPing;
        condition.Signal();
        while (turn != kIdle) {
            condition.Wait();
        }
    }
    {
        // After the last round trip the turn is back at kIdle, so kStop cannot overwrite a ping
        // that was not answered.
        const Qor::Core::Lock lock(condition, unbounded);
        turn = kStop;
        condition.Signal();
    }
    // The partner uses the condition and the turn by reference, so it must have ended before they
    // go out of scope.
    partner.join();
}
BENCHMARK(BM_ConditionPingPong)->UseRealTime();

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
            // The predicate is checked under the mutex before sleeping, so a ping or stop set
            // earlier is seen even if its notification came when nobody was waiting.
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
        // Changing the turn under the mutex keeps it from falling between the partner's test and
        // its sleep, where the notification would be lost.
        const std::lock_guard<std::mutex> guard(lock);
        turn = kStop;
    }
    pinged.notify_one();
    partner.join();
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime();

struct QorSemaphore {
    Qor::Core::Semaphore semaphore;
    void Post() { semaphore.Post(1); }
    void Wait() { semaphore.Wait(); }
};

struct PosixSemaphore {
    sem_t semaphore;
    // The first 0 shares the semaphore among the threads of this process only; the second is the
    // starting count, so a Wait blocks until something is posted.
    PosixSemaphore() { sem_init(&semaphore, 0, 0); }
    ~PosixSemaphore() { sem_destroy(&semaphore); }
    void Post() { sem_post(&semaphore); }
    void Wait()
    {
        // sem_wait also returns when a signal handler interrupts it, without having taken a unit,
        // so the call is repeated until it succeeds.
        while (sem_wait(&semaphore) != 0) {
        }
    }
};

// One round trip per iteration: this thread posts a ping and waits for the partner's pong.
template <class S> void BM_SemaphorePingPong(benchmark::State& state)
{
    S ping;
    S pong;
    // Read by the partner without a lock, hence atomic. It is set before the final ping, so the
    // partner that this ping wakes sees it and returns instead of posting a pong.
    std::atomic<bool> stop{false};
    std::thread partner([&] {
        for (;;) {
            ping.Wait();
            if (stop) {
                return;
            }
            pong.Post();
        }
    });
    for (auto _ : state) {
        ping.Post();
        pong.Wait();
    }
    stop = true;
    ping.Post();
    partner.join();
}
BENCHMARK_TEMPLATE(BM_SemaphorePingPong, QorSemaphore)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SemaphorePingPong, PosixSemaphore)->UseRealTime();

// Posts and takes one unit on one thread, without waiting.
template <class S> void BM_SemaphorePostWait(benchmark::State& state)
{
    S semaphore;
    for (auto _ : state) {
        // Posting first means that the following Wait finds a unit; in the opposite order a single
        // thread would block on an empty semaphore.
        semaphore.Post();
        semaphore.Wait();
    }
}
BENCHMARK_TEMPLATE(BM_SemaphorePostWait, QorSemaphore);
BENCHMARK_TEMPLATE(BM_SemaphorePostWait, PosixSemaphore);

} // namespace
