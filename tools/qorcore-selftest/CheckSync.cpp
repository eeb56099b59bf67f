// CheckSync.cpp - self-test of conditions and semaphores across threads.
#include "SelfTest.h"

#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/Semaphore.h"

#include <thread>
#include <vector>

using namespace Qor::Core;

namespace {

// The largest 32-bit signed number of seconds, about 68 years, so taking the lock does not time
// out in practice.
const Elapse kUnbounded(2147483647, Elapse::Seconds);

bool BroadcastWakesEveryWaiter()
{
    Condition condition;
    int waiting = 0;
    bool go = false;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            // The count is raised under the lock, and the lock is given up only inside Wait.
            // Whoever holds the lock and reads 3 therefore knows that all three threads are
            // already waiting.
            const Lock lock(condition, kUnbounded);
            ++waiting;
            // The flag is tested again after each wake-up, so a wake-up without the broadcast
            // sends the thread back to waiting.
            while (!go) {
                condition.Wait();
            }
        });
    }
    // The lock is taken anew in each round and released at its end; holding it across rounds would
    // keep the waiters from ever counting themselves.
    for (bool all = false; !all;) {
        const Lock lock(condition, kUnbounded);
        all = waiting == 3;
    }
    {
        const Lock lock(condition, kUnbounded);
        go = true;
        condition.Broadcast();
    }
    // This is the real test: a waiter that was not woken keeps join from returning, so reaching
    // the return means that all three woke.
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
    // Each side waits for the other's unit before going on, so neither count should pass 1. A lost
    // unit would stall the loop, and a surplus one would show in the final counts.
    for (int i = 0; i < 1000; ++i) {
        ping.Post(1);
        pong.Wait();
    }
    partner.join();
    // Read after the join, when no other thread uses the semaphores. TryWait comes last because it
    // would take a unit if one were there.
    return ping.GetCount() == 0 && pong.GetCount() == 0 && !pong.TryWait();
}

} // namespace

QOR_SELFTEST_CHECK(CheckSync, "Conditions and semaphores", 300)
{
    bool ok = true;
    ok &= SelfTest::Expect(out, BroadcastWakesEveryWaiter(), "Broadcast wakes three waiting threads");
    ok &= SelfTest::Expect(out, SemaphoreHandsOverEveryUnit(), "1000 semaphore round trips leave both counts at 0");
    return ok;
}
