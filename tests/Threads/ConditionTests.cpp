// ConditionTests.cpp - the condition variable: its lock, waits, wakings and failures.
#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Platform/WaitResult.h"
#include "TestSupport/Watchdog.h"
#include "Threads/UnboundedWait.h"
#include "Threads/WindowsWait.h"
#include "Worker.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace Qor::Core;
using TestSupport::FinishWithin;
using ThreadsTest::Worker;

namespace {

// Threads that wait on one condition, each counting itself in and out under its lock.
class Waiters {
public:
    explicit Waiters(Condition& condition) : m_condition(condition) {}
    ~Waiters()
    {
        // The join blocks until each started thread is back from Wait, so a test has to wake all
        // its waiters before this object goes out of scope. The condition must be declared before
        // it, since the threads use the condition until they end.
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }

    // Starts a thread that waits once, and returns when it waits.
    void AddWaiter()
    {
        // The thread waits without a predicate, so whatever ends its Wait counts as one waking.
        // Both counters change while the lock is held, m_woken after Wait has taken the lock back.
        m_threads.emplace_back([this] {
            const Lock lock(m_condition, UnboundedWait());
            ++m_entered;
            m_condition.Wait();
            ++m_woken;
        });
        // m_entered grows under the lock, and the thread lets go of that lock by entering Wait.
        // The count never falls, so this also works with earlier waiters: the second call loops
        // until m_entered is 2.
        for (;;) {
            const Lock lock(m_condition, UnboundedWait());
            if (m_entered == static_cast<int>(m_threads.size())) {
                return; // counted under the lock, so it is inside Wait now
            }
        }
    }

    int Woken() const { return m_woken; }

    // Waits until `count` waiters were woken; false when that does not happen in good time.
    bool AwaitWoken(int count) const
    {
        // The test is "at least", so one waking too many still passes here. Callers that need an
        // exact number compare Woken() afterwards.
        return TestSupport::BecomesTrue([this, count] { return m_woken >= count; });
    }

private:
    Condition& m_condition;
    std::vector<std::thread> m_threads;
    int m_entered = 0; // under the condition's lock
    // Atomic because Woken and AwaitWoken read it without the lock.
    std::atomic<int> m_woken{0};
};

std::string MessageOf(const Error& error) { return error.what(); }

} // namespace

TEST(ConditionTimeoutTest, ConvertsElapsesToWindowsMilliseconds)
{
    struct Case {
        Elapse timeout;
        std::uint32_t wait;
        std::uint32_t lock;
    };
    // Fractions are cut off, so 1999 microseconds give 1, and negative times give 0. Longer times
    // keep their low 32 bits: 4294967296 ms is 2^32 and becomes 0, and one more becomes 1. The
    // last row is the one where the two conversions differ, so a lock without a bound is infinite
    // while a wait is a very long finite one.
    const Case cases[] = {
        {Elapse(0), 0, 0},
        {Elapse(-5, Elapse::Milliseconds), 0, 0},
        {Elapse(1999, Elapse::Microseconds), 1, 1},
        {Elapse(100, Elapse::Milliseconds), 100, 100},
        {Elapse(5, Elapse::Seconds), 5000, 5000},
        {Elapse(4294967296LL, Elapse::Milliseconds), 0, 0},
        {Elapse(4294967297LL, Elapse::Milliseconds), 1, 1},
        {Elapse(4294967295LL, Elapse::Milliseconds), Qor::Platform::INFINITE, Qor::Platform::INFINITE},
        {UnboundedWait(), 4294966296u, Qor::Platform::INFINITE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.wait, WaitMilliseconds(c.timeout)) << c.timeout.ToString();
        EXPECT_EQ(c.lock, LockMilliseconds(c.timeout)) << c.timeout.ToString();
    }
}

TEST(ConditionLockTest, TryLockFailsWhileAnotherThreadHoldsTheLock)
{
    Condition condition;
    Worker other;
    // The lock belongs to a thread, so the worker that takes it here must also be the one that
    // unlocks it below. On the test's own thread a second TryLock would simply re-enter.
    EXPECT_TRUE(other.Run([&] { return condition.TryLock(Elapse(0)); }));
    EXPECT_FALSE(condition.TryLock(Elapse(0)));
    EXPECT_FALSE(condition.TryLock(Elapse(20, Elapse::Milliseconds)));
    other.Run([&] { condition.Unlock(); });
    EXPECT_TRUE(condition.TryLock(Elapse(0)));
    condition.Unlock();
}

TEST(ConditionLockTest, HolderReentersAndFreesAfterAsManyUnlocks)
{
    Condition condition;
    Worker other;
    condition.Lock(UnboundedWait());
    // The hold count is now 2. The first Unlock brings it to 1, so the other thread is still
    // refused, and the second brings it to 0.
    EXPECT_TRUE(condition.TryLock(Elapse(0)));
    condition.Unlock();
    EXPECT_FALSE(other.Run([&] { return condition.TryLock(Elapse(0)); }));
    condition.Unlock();
    EXPECT_TRUE(other.Run([&] { return condition.TryLock(Elapse(0)); }));
    other.Run([&] { condition.Unlock(); });
}

TEST(ConditionLockTest, BoundedLockRaisesOnTimeOut)
{
    Condition condition;
    Worker other;
    // The worker's thread lives on after Run returns, so the lock stays properly held. If the
    // thread ended here, the lock would count as abandoned instead of timing out.
    other.Run([&] { condition.Lock(UnboundedWait()); });
    try {
        condition.Lock(Elapse(20, Elapse::Milliseconds));
        // Records the failure without leaving the test, so the worker still unlocks at the end.
        ADD_FAILURE() << "Lock did not raise";
    } catch (const OSError& error) {
        EXPECT_EQ("Attempt to acquire lock timed out", MessageOf(error));
        EXPECT_EQ("Qor.Core.Condition", error.GetData(AlertInfo::sLOG_NAME));
    }
    other.Run([&] { condition.Unlock(); });
}

TEST(ConditionLockTest, LockOfAnEndedOwnerRaisesAbandonedAndIsLeftFree)
{
    struct Case {
        const char* name;
        std::function<void(Condition&)> take;
    };
    const Case cases[] = {
        {"Lock", [](Condition& c) { c.Lock(UnboundedWait()); }},
        {"TryLock", [](Condition& c) { c.TryLock(Elapse(1, Elapse::Seconds)); }},
    };
    for (const Case& c : cases) {
        Condition condition;
        // The join makes sure that the owner has ended, still holding the lock, before this thread
        // asks for it.
        std::thread([&] { condition.Lock(UnboundedWait()); }).join();
        try {
            c.take(condition);
            ADD_FAILURE() << c.name << " did not raise";
        } catch (const OSError& error) {
            EXPECT_EQ("Attempt to acquire lock abandoned", MessageOf(error)) << c.name;
        }
        Worker other;
        // Asked from another thread, because a lock wrongly left with the caller would let the
        // caller re-enter and look free.
        EXPECT_TRUE(other.Run([&] { return condition.TryLock(Elapse(0)); })) << c.name << " kept the lock";
        other.Run([&] { condition.Unlock(); });
    }
}

TEST(ConditionWaitTest, SignalAndBroadcastWithoutWaitersAreNotKept)
{
    Condition condition;
    const Lock lock(condition, UnboundedWait());
    condition.Signal();
    condition.Broadcast();
    condition.Notify();
    // A signal that had been stored for later would end this wait early with true.
    EXPECT_FALSE(condition.TimedWait(Elapse(30, Elapse::Milliseconds)));
}

TEST(ConditionWaitTest, TimedWaitTimesOutHoldingTheLockWithNoWaiterLeft)
{
    Condition condition;
    Worker other;
    const Lock lock(condition, UnboundedWait());
    EXPECT_FALSE(condition.TimedWait(Elapse(100, Elapse::Milliseconds)));
    // The wait gave the lock up while it slept and has to own it again on a time-out. Another
    // thread must ask, since this one could re-enter.
    EXPECT_FALSE(other.Run([&] { return condition.TryLock(Elapse(0)); }));
    condition.Signal(); // a waiter still counted would keep this signal for the next wait
    EXPECT_FALSE(condition.TimedWait(Elapse(30, Elapse::Milliseconds)));
}

TEST(ConditionWaitTest, SignalWakesOneWaiter)
{
    Condition condition;
    Waiters waiters(condition);
    waiters.AddWaiter();
    waiters.AddWaiter();
    {
        const Lock lock(condition, UnboundedWait());
        condition.Signal();
    }
    // The woken waiter needs the lock to return from Wait, which is why the signal sits in its own
    // block that frees the lock first.
    ASSERT_TRUE(waiters.AwaitWoken(1));
    // Gives a second waiter, woken by mistake, time to be counted before the exact comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(1, waiters.Woken());
    {
        // The second signal also lets the last waiter end; without it the destructor of waiters
        // would block in its join.
        const Lock lock(condition, UnboundedWait());
        condition.Signal();
    }
    EXPECT_TRUE(waiters.AwaitWoken(2));
}

TEST(ConditionWaitTest, BroadcastReturnsOnceAllThreeWaitersAreReleased)
{
    Condition condition;
    Waiters waiters(condition);
    for (int i = 0; i < 3; ++i) {
        waiters.AddWaiter();
    }
    {
        const Lock lock(condition, UnboundedWait());
        FinishWithin([&] { condition.Broadcast(); }, "the broadcast");
        // This is exact and not a matter of timing: a waiter counts itself after Wait has taken
        // the lock back, and the lock is held here.
        EXPECT_EQ(0, waiters.Woken()) << "woken waiters wait for the broadcaster's lock";
    }
    EXPECT_TRUE(waiters.AwaitWoken(3));
}

TEST(ConditionWaitTest, NotifyWakesOneOrAllAsChosenAtConstruction)
{
    struct Case {
        bool broadcastOnNotify;
        int woken;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 3}}) {
        Condition condition(c.broadcastOnNotify);
        Waiters waiters(condition);
        for (int i = 0; i < 3; ++i) {
            waiters.AddWaiter();
        }
        {
            const Lock lock(condition, UnboundedWait());
            condition.Notify();
        }
        ASSERT_TRUE(waiters.AwaitWoken(c.woken));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(c.woken, waiters.Woken()) << "broadcastOnNotify " << c.broadcastOnNotify;
        // Declared after waiters and so destroyed before it. The remaining threads need this lock
        // to leave Wait, and the destructor of waiters joins them.
        const Lock lock(condition, UnboundedWait());
        condition.Broadcast(); // lets the rest go
    }
}

TEST(ConditionWaitTest, TimedOutWaitersNeverSwallowABroadcastMeantForAnother)
{
    Condition condition;
    for (int round = 0; round < 100; ++round) {
        // A plain bool, because it is read and written under the lock. The flag below is atomic
        // since it is set without the lock.
        bool ready = false;
        std::atomic<bool> stop{false};
        std::thread timed([&] {
            const Lock lock(condition, UnboundedWait());
            while (!stop) {
                // The one-millisecond waits keep expiring around the moment of the broadcast, so a
                // waiter that has timed out but is still counted could take the waking of the
                // other thread.
                condition.TimedWait(Elapse(1, Elapse::Milliseconds));
            }
        });
        std::thread unbounded([&] {
            const Lock lock(condition, UnboundedWait());
            // If the broadcast comes before this thread first waits, it finds ready set and skips
            // the wait, so a lost broadcast cannot explain a hang.
            while (!ready) {
                condition.Wait();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            const Lock lock(condition, UnboundedWait());
            ready = true;
            condition.Broadcast();
        }
        FinishWithin([&] { unbounded.join(); }, "the unbounded waiter of round " + std::to_string(round));
        // Set after the unbounded waiter has ended, so that the timed waiter competes with it up
        // to that point.
        stop = true;
        timed.join();
    }
}

TEST(ConditionWaitTest, WaitWithoutTheLockRaisesAndReturnsHoldingIt)
{
    Condition condition;
    Worker other;
    try {
        condition.Wait();
        ADD_FAILURE() << "Wait did not raise";
    } catch (const OSError& error) {
        EXPECT_EQ(std::string(std::strerror(EPERM)), MessageOf(error));
    }
    // Although Wait raised, the caller now owns the lock. One Unlock must be enough to free it, so
    // exactly one level was taken.
    EXPECT_FALSE(other.Run([&] { return condition.TryLock(Elapse(0)); }));
    condition.Unlock();
    EXPECT_TRUE(other.Run([&] { return condition.TryLock(Elapse(0)); }));
    other.Run([&] { condition.Unlock(); });
}

TEST(ConditionWaitTest, WaitsThatRaiseAfterAnAbandonedRelockHoldTheLock)
{
    struct Case {
        const char* name;
        std::function<void(Condition&)> wait;
    };
    const Case cases[] = {
        {"Wait", [](Condition& c) { c.Wait(); }},
        {"TimedWait", [](Condition& c) { c.TimedWait(Elapse(30, Elapse::Seconds)); }},
    };
    for (const Case& c : cases) {
        Condition condition;
        Worker other;
        // Taken before the other thread starts, which therefore blocks in Lock until the wait
        // below lets go. The order is then fixed: wait, signal, end of the owner, relock.
        condition.Lock(UnboundedWait());
        std::thread ender([&condition] {
            condition.Lock(UnboundedWait()); // once the waiter has given the lock up
            condition.Signal();
        }); // ends holding the lock
        try {
            c.wait(condition);
            ADD_FAILURE() << c.name << " did not raise";
        } catch (const OSError& error) {
            EXPECT_EQ("Attempt to acquire lock abandoned", MessageOf(error)) << c.name;
        }
        ender.join();
        // A plain Lock leaves an abandoned lock free when it raises, but a wait must keep it: its
        // caller held the lock before and will unlock it on the way out.
        EXPECT_FALSE(other.Run([&] { return condition.TryLock(Elapse(0)); })) << c.name << " raised without the lock";
        condition.Unlock();
        EXPECT_TRUE(other.Run([&] { return condition.TryLock(Elapse(0)); })) << c.name;
        other.Run([&] { condition.Unlock(); });
    }
}

namespace {

struct CancelledWaiter {
    Condition* condition;
    std::atomic<bool> waiting{false};
};

void* WaitUntilCancelled(void* argument)
{
    CancelledWaiter& waiter = *static_cast<CancelledWaiter*>(argument);
    const Lock lock(*waiter.condition, UnboundedWait());
    // Set while the lock is held, so whoever sees the flag and then gets the lock knows that this
    // thread has let it go inside Wait.
    waiter.waiting = true;
    // The loop has no end condition: a waking by broadcast leads to the next Wait, and
    // cancellation is what ends the thread.
    for (;;) {
        waiter.condition->Wait();
    }
    return nullptr;
}

} // namespace

TEST(ConditionWaitTest, WaiterCancelledInsideWaitLeavesBroadcastWorking)
{
    Condition condition;
    Waiters waiters(condition);
    // This ordinary waiter stays behind and has to receive the broadcast after the other one is
    // gone.
    waiters.AddWaiter();
    CancelledWaiter cancelled{&condition};
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, nullptr, &WaitUntilCancelled, &cancelled));
    while (!cancelled.waiting) {
        std::this_thread::yield();
    }
    {
        const Lock lock(condition, UnboundedWait()); // the cancelled thread is inside Wait now
    }
    ASSERT_EQ(0, pthread_cancel(thread));
    void* result = nullptr;
    ASSERT_EQ(0, pthread_join(thread, &result));
    // Tells a cancelled thread from one that returned, which would give null.
    EXPECT_EQ(PTHREAD_CANCELED, result);
    {
        const Lock lock(condition, UnboundedWait());
        // If the cancelled thread were still counted as a waiter, the broadcast could wait for a
        // release that never comes.
        FinishWithin([&] { condition.Broadcast(); }, "the broadcast");
    }
    EXPECT_TRUE(waiters.AwaitWoken(1));
}

TEST(ConditionWarningTest, ApcWarningHasItsMessage)
{
    const ConditionWaitEndedByAPC warning;
    EXPECT_EQ("A wait on a Condition object was ended by a unser mode APC", warning.GetData(AlertInfo::sMESSAGE));
    EXPECT_EQ(AlertInfo::eWARNING, warning.GetSeverity());
}

namespace {

// Waiters that time out at once or after a millisecond while a broadcaster broadcasts in a loop, so
// that waiters keep leaving while broadcasts start.
struct BroadcastRace {
    static constexpr int kWaiters = 6;

    Condition condition;
    std::atomic<bool> stop{false};
    std::atomic<long> broadcasts{0};

    void Wait(int milliseconds)
    {
        while (!stop) {
            // Taken anew in each round, so the waiters and the broadcaster keep competing for it
            // and the order of leaving and broadcasting varies.
            const Lock lock(condition, UnboundedWait());
            condition.TimedWait(Elapse(milliseconds, Elapse::Milliseconds));
        }
    }

    void Broadcast()
    {
        while (!stop) {
            const Lock lock(condition, UnboundedWait());
            condition.Broadcast();
            ++broadcasts;
        }
    }
};

} // namespace

TEST(ConditionWaitTest, BroadcastNeverHangsWhenItsWaitersLeaveAsItStarts)
{
    BroadcastRace race;
    std::vector<std::thread> threads;
    for (int i = 0; i < BroadcastRace::kWaiters; ++i) {
        // i % 2 gives 0, 1, 0, 1, 0, 1: three threads time out at once and three after a
        // millisecond.
        threads.emplace_back(&BroadcastRace::Wait, &race, i % 2);
    }
    threads.emplace_back(&BroadcastRace::Broadcast, &race);
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the length of the race, not a bound
    race.stop = true;
    // A broadcast that hangs never gets back to its check of stop, so its thread cannot be joined
    // and the watchdog reports it.
    FinishWithin([&threads] {
        for (std::thread& thread : threads) {
            thread.join();
        }
    }, "the waiters and the broadcaster of the race");
    // Without a single broadcast the race would have tested nothing.
    EXPECT_GT(race.broadcasts, 0);
}
