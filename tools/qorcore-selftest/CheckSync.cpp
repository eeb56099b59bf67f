// CheckSync.cpp - self-test of conditions, semaphores and the readers-writer mutex across threads.
#include "SelfTest.h"

#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "Infrastructure/QorCore/Semaphore.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace Qor::Core;

namespace {

const Elapse kUnbounded(2147483647, Elapse::Seconds);

bool BroadcastWakesEveryWaiter()
{
    Condition condition;
    int waiting = 0;
    bool go = false;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            const Lock lock(condition, kUnbounded);
            ++waiting;
            while (!go) {
                condition.Wait();
            }
        });
    }
    for (bool all = false; !all;) {
        const Lock lock(condition, kUnbounded);
        all = waiting == 3;
    }
    {
        const Lock lock(condition, kUnbounded);
        go = true;
        condition.Broadcast();
    }
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    return true;
}

bool SemaphoreHandsOverEveryUnit()
{
    Semaphore ping;
    Semaphore pong;
    std::thread partner([&] {
        for (int i = 0; i < 1000; ++i) {
            ping.Wait();
            pong.Post(1);
        }
    });
    for (int i = 0; i < 1000; ++i) {
        ping.Post(1);
        pong.Wait();
    }
    partner.join();
    return ping.GetCount() == 0 && pong.GetCount() == 0 && !pong.TryWait();
}

bool TwoReadersBothUpgrade()
{
    ReadersWriterMutex mutex;
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> reading{false};
        std::thread other([&] {
            const ReaderLock reader(mutex);
            reading = true;
            const WriterLock writer(mutex);
        });
        ReaderLock reader(mutex);
        while (!reading) {
            std::this_thread::yield();
        }
        {
            const WriterLock writer(mutex);
            reader.Release();
        }
        other.join();
    }
    return mutex.TryWaitWriterLock() && (mutex.WriterUnlock(), true);
}

} // namespace

QOR_SELFTEST_CHECK(CheckSync, "Conditions, semaphores and readers-writer mutexes", 300)
{
    bool ok = true;
    ok &= SelfTest::Expect(out, BroadcastWakesEveryWaiter(), "Broadcast wakes three waiting threads");
    ok &= SelfTest::Expect(out, SemaphoreHandsOverEveryUnit(), "1000 semaphore round trips leave both counts at 0");
    ok &= SelfTest::Expect(out, TwoReadersBothUpgrade(), "two readers that both ask to write get the write lock in turn");
    return ok;
}
