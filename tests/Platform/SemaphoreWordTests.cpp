// SemaphoreWordTests.cpp - the semaphore stand-in's one word of units and sleepers: refusals at the
// maximum, wake-ups racing sleeps, cancelled and timed-out sleepers.
#include "Platform/SemaphoreObject.h"
#include "Platform/WaitResult.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <thread>
#include <vector>

using namespace Qor::Platform;

namespace {

struct Sleeper {
    SemaphoreObject& semaphore;
    std::atomic<bool> took{false};
};

// Waits without limit; a cancellation ends the thread inside the wait.
void* WaitWithoutLimit(void* argument)
{
    Sleeper& sleeper = *static_cast<Sleeper*>(argument);
    sleeper.took = sleeper.semaphore.Wait(INFINITE).result == WAIT_OBJECT_0;
    return nullptr;
}

void* PostWithCancellationPending(void* argument)
{
    pthread_cancel(pthread_self());
    static_cast<SemaphoreObject*>(argument)->Release(1);
    return nullptr;
}

void WaitUntilAsleep(const SemaphoreObject& semaphore, std::uint32_t sleepers)
{
    ASSERT_TRUE(TestSupport::BecomesTrue([&] { return semaphore.GetSleepers() == sleepers; }))
        << sleepers << " sleepers never came";
}

} // namespace

TEST(SemaphoreWord, RefusedReleasesChangeNeitherUnitsNorSleepers)
{
    SemaphoreObject semaphore(0);
    Sleeper sleeper{semaphore};
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, nullptr, &WaitWithoutLimit, &sleeper));
    WaitUntilAsleep(semaphore, 1);
    errno = 0;
    EXPECT_FALSE(semaphore.Release(SemaphoreObject::kMaximumCount + 1u));
    EXPECT_EQ(EOVERFLOW, errno);
    EXPECT_EQ(0u, semaphore.GetCount());
    EXPECT_EQ(1u, semaphore.GetSleepers()) << "a refused release wakes nobody";
    ASSERT_TRUE(semaphore.Release(SemaphoreObject::kMaximumCount));
    ASSERT_EQ(0, pthread_join(thread, nullptr));
    EXPECT_TRUE(sleeper.took.load());
    EXPECT_EQ(SemaphoreObject::kMaximumCount - 1, semaphore.GetCount());
    EXPECT_EQ(0u, semaphore.GetSleepers());
    struct Case {
        std::uint32_t amount;
        bool released;
        std::uint32_t countAfter;
    };
    const Case cases[] = {{2, false, SemaphoreObject::kMaximumCount - 1},
                          {1, true, SemaphoreObject::kMaximumCount},
                          {1, false, SemaphoreObject::kMaximumCount},
                          {0x80000000u, false, SemaphoreObject::kMaximumCount}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.released, semaphore.Release(c.amount)) << c.amount;
        EXPECT_EQ(c.countAfter, semaphore.GetCount()) << c.amount;
    }
}

TEST(SemaphoreWord, ReleaseIsNoCancellationPoint)
{
    SemaphoreObject semaphore(0);
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, nullptr, &PostWithCancellationPending, &semaphore));
    void* result = nullptr;
    ASSERT_EQ(0, pthread_join(thread, &result));
    EXPECT_NE(PTHREAD_CANCELED, result);
    EXPECT_EQ(1u, semaphore.GetCount());
}

TEST(SemaphoreWord, CancelledSleeperTakesNoUnitAndLeavesNoSleeper)
{
    SemaphoreObject semaphore(0);
    Sleeper sleeper{semaphore};
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, nullptr, &WaitWithoutLimit, &sleeper));
    WaitUntilAsleep(semaphore, 1);
    ASSERT_EQ(0, pthread_cancel(thread));
    void* result = nullptr;
    TestSupport::FinishWithin([&] { ASSERT_EQ(0, pthread_join(thread, &result)); }, "the cancelled sleeper");
    EXPECT_EQ(PTHREAD_CANCELED, result);
    EXPECT_FALSE(sleeper.took.load());
    EXPECT_EQ(0u, semaphore.GetSleepers());
    EXPECT_EQ(0u, semaphore.GetCount());
    ASSERT_TRUE(semaphore.Release(1));
    EXPECT_EQ(WAIT_OBJECT_0, semaphore.Wait(0).result) << "the unit is for the next waiter";
}

// A release and a cancellation meet a sleeper together: the unit is either taken by it or left.
TEST(SemaphoreWord, CancellationRacingAReleaseLosesNoUnit)
{
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        SemaphoreObject semaphore(0);
        Sleeper sleeper{semaphore};
        pthread_t thread;
        ASSERT_EQ(0, pthread_create(&thread, nullptr, &WaitWithoutLimit, &sleeper));
        if (round % 2 == 0) {
            WaitUntilAsleep(semaphore, 1);
        }
        ASSERT_TRUE(semaphore.Release(1));
        ASSERT_EQ(0, pthread_cancel(thread));
        TestSupport::FinishWithin([&] { ASSERT_EQ(0, pthread_join(thread, nullptr)); }, "the sleeper");
        EXPECT_EQ(sleeper.took.load() ? 0u : 1u, semaphore.GetCount()) << round;
        EXPECT_EQ(0u, semaphore.GetSleepers()) << round;
    }
}

// Waits that time out while units come and go: every unit released is taken once or still there.
TEST(SemaphoreWord, TimedOutWaitsLeaveTheCountRight)
{
    constexpr std::uint32_t kUnits = 3000;
    SemaphoreObject semaphore(0);
    std::atomic<std::uint32_t> taken{0};
    std::atomic<std::uint32_t> timedOut{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            while (!done.load()) {
                const std::uint32_t result = semaphore.Wait(1).result;
                ASSERT_TRUE(result == WAIT_OBJECT_0 || result == WAIT_TIMEOUT) << result;
                ++(result == WAIT_OBJECT_0 ? taken : timedOut);
            }
        });
    }
    TestSupport::FinishWithin([&] {
        for (std::uint32_t unit = 0; unit < kUnits; ++unit) {
            ASSERT_TRUE(semaphore.Release(1));
            if (unit % 64 == 0) {
                while (semaphore.GetCount() != 0) {
                    std::this_thread::yield();
                }
            }
        }
        while (timedOut.load() < 8) {
            std::this_thread::yield();
        }
        done = true;
        for (std::thread& waiter : waiters) {
            waiter.join();
        }
    }, "the timed waiters");
    EXPECT_EQ(kUnits, taken.load() + semaphore.GetCount());
    EXPECT_EQ(0u, semaphore.GetSleepers());
}

// Each round releases four units at once to four threads that may be asleep or about to sleep; a
// missed wake-up leaves a thread waiting for ever, which the watchdog turns into a failure.
TEST(SemaphoreWord, ReleaseOfManyWakesEverySleeperItCounts)
{
    constexpr int kRounds = 3000;
    constexpr int kThreads = 4;
    SemaphoreObject start(0);
    SemaphoreObject finished(0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                ASSERT_EQ(WAIT_OBJECT_0, start.Wait(INFINITE).result);
                finished.Release(1);
            }
        });
    }
    TestSupport::FinishWithin([&] {
        for (int round = 0; round < kRounds; ++round) {
            ASSERT_TRUE(start.Release(kThreads));
            for (int i = 0; i < kThreads; ++i) {
                ASSERT_EQ(WAIT_OBJECT_0, finished.Wait(INFINITE).result);
            }
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }, "the rounds");
    EXPECT_EQ(0u, start.GetCount());
    EXPECT_EQ(0u, finished.GetCount());
}
