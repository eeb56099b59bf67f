// WaitObjectTests.cpp - the stand-ins of the Windows mutex object, auto-reset event and semaphore.
#include "Platform/AutoResetEvent.h"
#include "Platform/KernelMutex.h"
#include "Platform/SemaphoreObject.h"
#include "Platform/ThreadId.h"
#include "Platform/WaitResult.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

using namespace Qor::Platform;

namespace {

// Runs `work` on another thread and returns its result.
template <class F> auto OnOtherThread(F work) -> decltype(work())
{
    // The explicit async policy forces a new thread, since the default policy may run the work on
    // the caller. The get() blocks until that work ends, so callers' statements stay in sequence,
    // locals captured by reference stay alive, and an exception from the work reaches the caller.
    return std::async(std::launch::async, work).get();
}

// Polls the event's queue length, because a started thread gives no other sign that it has reached
// Wait. Tests call this before Set or Reset when the outcome depends on a waiter being in place. A
// failed ASSERT leaves only this helper, so the calling test goes on.
void WaitUntilQueued(const AutoResetEvent& event, std::size_t count)
{
    ASSERT_TRUE(TestSupport::BecomesTrue([&event, count] { return event.QueuedWaiters() >= count; }))
        << count << " waiters never queued";
}

} // namespace

TEST(ThreadIdTest, IdsAreNonZeroAndDifferPerThread)
{
    const std::uint32_t mine = CurrentThreadId();
    EXPECT_NE(0u, mine);
    EXPECT_EQ(mine, CurrentThreadId());
    EXPECT_NE(mine, OnOtherThread([] { return CurrentThreadId(); }));
    EXPECT_TRUE(ThreadIsAlive(mine));
}

TEST(KernelMutexTest, OwnerReentersAndOthersWaitUntilEveryLevelIsReleased)
{
    // The two waits give the owner two levels. After one Release a level remains and another
    // thread still times out; the second Release frees the mutex. A timeout of 0 covers the poll
    // and 20 the bounded wait.
    KernelMutex mutex;
    ASSERT_EQ(WAIT_OBJECT_0, mutex.Wait(0).result);
    ASSERT_EQ(WAIT_OBJECT_0, mutex.Wait(INFINITE).result);
    EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
    EXPECT_EQ(WAIT_TIMEOUT, OnOtherThread([&] { return mutex.Wait(0).result; }));
    EXPECT_EQ(WAIT_TIMEOUT, OnOtherThread([&] { return mutex.Wait(20).result; }));
    ASSERT_TRUE(mutex.Release());
    EXPECT_EQ(WAIT_TIMEOUT, OnOtherThread([&] { return mutex.Wait(0).result; }));
    ASSERT_TRUE(mutex.Release());
    EXPECT_FALSE(mutex.IsOwnedByCurrentThread());
    // Ownership belongs to a thread, so the lambda has to release on the same thread that took the
    // lock; otherwise that thread would end as owner. The conditional folds both steps into one
    // result, with a refused release showing as WAIT_FAILED.
    EXPECT_EQ(WAIT_OBJECT_0, OnOtherThread([&] { return mutex.Wait(0).result == WAIT_OBJECT_0 && mutex.Release() ? WAIT_OBJECT_0 : WAIT_FAILED; }));
}

TEST(KernelMutexTest, ReleaseByAThreadThatDoesNotOwnItFailsWithEperm)
{
    KernelMutex mutex;
    // Cleared first, so that the EPERM read below must come from this Release and not from an
    // earlier call.
    errno = 0;
    EXPECT_FALSE(mutex.Release());
    EXPECT_EQ(EPERM, errno);
    ASSERT_EQ(WAIT_OBJECT_0, mutex.Wait(0).result);
    // Here the mutex has an owner, but a different thread from the one releasing. The refused call
    // must leave the owner's level untouched, which the successful Release on the next line shows.
    EXPECT_FALSE(OnOtherThread([&] { return mutex.Release(); }));
    EXPECT_TRUE(mutex.Release());
}

TEST(KernelMutexTest, WaiterTakesTheLockOfAnEndedOwnerAsAbandoned)
{
    KernelMutex mutex;
    // The thread ends while holding the lock, and join makes sure it has ended before the next
    // wait looks at the owner.
    std::thread([&] { mutex.Wait(INFINITE); }).join();
    EXPECT_EQ(WAIT_ABANDONED, mutex.Wait(INFINITE).result);
    EXPECT_TRUE(mutex.IsOwnedByCurrentThread());
    ASSERT_TRUE(mutex.Release());
    // WAIT_ABANDONED is reported once: after the new owner has released the mutex, the next wait
    // gets the ordinary WAIT_OBJECT_0.
    EXPECT_EQ(WAIT_OBJECT_0, mutex.Wait(0).result);
    mutex.Release();
}

TEST(KernelMutexTest, EveryKindOfWaitTakesTheLockOfAnEndedOwnerAsAbandoned)
{
    // The values cover the poll (0), bounded waits (1 and 20) and the unbounded wait. Each round
    // builds its own mutex, as taking an abandoned lock makes it an ordinary one again.
    for (const std::uint32_t milliseconds : {0u, 1u, 20u, INFINITE}) {
        KernelMutex mutex;
        std::thread([&] { mutex.Wait(INFINITE); }).join();
        EXPECT_EQ(WAIT_ABANDONED, mutex.Wait(milliseconds).result) << milliseconds;
        EXPECT_TRUE(mutex.IsOwnedByCurrentThread()) << milliseconds;
        EXPECT_TRUE(mutex.Release());
    }
}

TEST(KernelMutexTest, BlockedWaiterNoticesTheOwnerEnding)
{
    KernelMutex mutex;
    // Two promises fix the order: `taken` tells the test that the owner holds the lock, and `end`
    // keeps the owner alive until the waiter has been launched.
    std::promise<void> taken;
    std::promise<void> end;
    std::thread owner([&] {
        mutex.Wait(INFINITE);
        taken.set_value();
        end.get_future().wait();
    });
    taken.get_future().wait();
    // The waiter starts while the owner is alive and holding the mutex, so the lock can reach it
    // only through the owner's end. The result is the same whether it has already blocked by then
    // or comes to the mutex later.
    auto waiter = std::async(std::launch::async, [&] { return mutex.Wait(INFINITE).result; });
    end.set_value();
    owner.join();
    EXPECT_EQ(WAIT_ABANDONED, waiter.get());
}

TEST(AutoResetEventTest, SignalWithoutWaiterIsKeptForExactlyOneWait)
{
    AutoResetEvent event;
    EXPECT_EQ(WAIT_TIMEOUT, event.Wait(0).result);
    // Signals do not add up: two Sets without a waiter leave one pending signal, so the first Wait
    // takes it and the second runs into its 10 ms timeout.
    event.Set();
    event.Set();
    EXPECT_EQ(WAIT_OBJECT_0, event.Wait(0).result);
    EXPECT_EQ(WAIT_TIMEOUT, event.Wait(10).result);
}

TEST(AutoResetEventTest, ResetClearsAPendingSignal)
{
    AutoResetEvent event;
    event.Set();
    event.Reset();
    EXPECT_EQ(WAIT_TIMEOUT, event.Wait(0).result);
}

TEST(AutoResetEventTest, ResetCannotTakeBackASignalAlreadyHandedToAWaiter)
{
    AutoResetEvent event;
    auto waiter = std::async(std::launch::async, [&] { return event.Wait(INFINITE).result; });
    // The waiter has to be queued before Set. If it arrived later, Set would leave a pending
    // signal, Reset would clear it, and the unbounded wait would never return.
    WaitUntilQueued(event, 1);
    event.Set();
    event.Reset();
    EXPECT_EQ(WAIT_OBJECT_0, waiter.get());
    // The signal went to the waiter alone; no copy of it stays pending in the event.
    EXPECT_EQ(WAIT_TIMEOUT, event.Wait(0).result);
}

TEST(AutoResetEventTest, TimedOutWaiterLeavesTheSignalToTheUnboundedOne)
{
    AutoResetEvent event;
    auto unbounded = std::async(std::launch::async, [&] { return event.Wait(INFINITE).result; });
    WaitUntilQueued(event, 1);
    // This wait queues behind the unbounded one and has to leave the queue when its 20 ms are
    // over. A stale entry could otherwise swallow a signal meant for a live waiter.
    EXPECT_EQ(WAIT_TIMEOUT, event.Wait(20).result);
    event.Set();
    event.Reset(); // what a timed-out condition waiter does afterwards
    EXPECT_EQ(WAIT_OBJECT_0, unbounded.get());
}

TEST(AutoResetEventTest, EachSetReleasesOneWaiterInArrivalOrder)
{
    AutoResetEvent event;
    auto first = std::async(std::launch::async, [&] { return event.Wait(INFINITE).result; });
    // Waiting for the first entry before launching the second thread fixes the arrival order,
    // which thread start order alone would not.
    WaitUntilQueued(event, 1);
    auto second = std::async(std::launch::async, [&] { return event.Wait(INFINITE).result; });
    WaitUntilQueued(event, 2);
    event.Set();
    EXPECT_EQ(WAIT_OBJECT_0, first.get());
    // One Set took exactly one of the two entries, so 2 - 1 = 1 waiter is still queued.
    EXPECT_EQ(1u, event.QueuedWaiters());
    event.Set();
    EXPECT_EQ(WAIT_OBJECT_0, second.get());
}

TEST(SignalObjectAndWaitTest, QueuesTheCallerBeforeTheMutexIsReleased)
{
    KernelMutex mutex;
    AutoResetEvent event;
    for (int i = 0; i < 50; ++i) {
        std::promise<void> holding;
        auto waiter = std::async(std::launch::async, [&] {
            mutex.Wait(INFINITE);
            holding.set_value();
            return SignalObjectAndWait(mutex, event, INFINITE).result;
        });
        // Without this wait the test could take the mutex before the waiter did, and the
        // acquisition below would no longer show that SignalObjectAndWait had released it.
        holding.get_future().wait();
        ASSERT_EQ(WAIT_OBJECT_0, mutex.Wait(INFINITE).result); // only once the waiter let go
        event.Set();
        mutex.Release();
        ASSERT_EQ(WAIT_OBJECT_0, waiter.get());
    }
}

TEST(SignalObjectAndWaitTest, FailsWithEpermWithoutTheMutexAndQueuesNothing)
{
    KernelMutex mutex;
    AutoResetEvent event;
    errno = 0;
    // With a timeout of 0 on an unsignalled event a wait would give WAIT_TIMEOUT. WAIT_FAILED
    // therefore shows that the refused mutex release ended the call before any waiting.
    const WaitOutcome outcome = SignalObjectAndWait(mutex, event, 0);
    EXPECT_EQ(WAIT_FAILED, outcome.result);
    EXPECT_EQ(EPERM, outcome.error);
    EXPECT_EQ(EPERM, errno) << "recorded as the thread's last error";
    EXPECT_EQ(0u, event.QueuedWaiters());
}

TEST(SignalObjectAndWaitTest, SetsOneEventAndWaitsForAnother)
{
    AutoResetEvent request;
    AutoResetEvent reply;
    // The responder answers only after it has received the request, so the call below must set
    // `request` before it waits for `reply`; in the reverse order both threads would block
    // forever. A reply set before the caller waits stays pending.
    auto responder = std::async(std::launch::async, [&] {
        const std::uint32_t got = request.Wait(INFINITE).result;
        reply.Set();
        return got;
    });
    EXPECT_EQ(WAIT_OBJECT_0, SignalObjectAndWait(request, reply, INFINITE).result);
    EXPECT_EQ(WAIT_OBJECT_0, responder.get());
}

TEST(SemaphoreObjectTest, WaitResultsFollowTheCount)
{
    // The count goes 2, 1, 0 over the first two waits, so the poll and the 20 ms wait both time
    // out. Release(1) brings it back to 1 and the last wait takes that unit.
    SemaphoreObject semaphore(2);
    ASSERT_TRUE(semaphore.IsValid());
    EXPECT_EQ(WAIT_OBJECT_0, semaphore.Wait(0).result);
    EXPECT_EQ(WAIT_OBJECT_0, semaphore.Wait(INFINITE).result);
    EXPECT_EQ(WAIT_TIMEOUT, semaphore.Wait(0).result);
    EXPECT_EQ(WAIT_TIMEOUT, semaphore.Wait(20).result);
    EXPECT_TRUE(semaphore.Release(1));
    EXPECT_EQ(WAIT_OBJECT_0, semaphore.Wait(20).result);
}

TEST(SemaphoreObjectTest, ReleaseIsAllOrNothing)
{
    struct Case {
        std::uint32_t initial;
        std::uint32_t amount;
        bool released;
        int error;
    };
    // The limit itself is allowed: kMaximumCount - 1 plus 1 succeeds, while plus 2 goes one past
    // it and is refused. An amount of 0 is an error of its own, EINVAL, even though the count has
    // room.
    const Case cases[] = {
        {0, 1, true, 0},
        {SemaphoreObject::kMaximumCount - 1, 1, true, 0},
        {SemaphoreObject::kMaximumCount - 1, 2, false, EOVERFLOW},
        {SemaphoreObject::kMaximumCount, 1, false, EOVERFLOW},
        {5, 0, false, EINVAL},
    };
    for (const Case& c : cases) {
        SemaphoreObject semaphore(c.initial);
        errno = 0;
        EXPECT_EQ(c.released, semaphore.Release(c.amount)) << c.initial << " + " << c.amount;
        EXPECT_EQ(c.error, errno) << c.initial << " + " << c.amount;
    }
    // Only one place is left here. Had the refused Release(2) filled it, the Release(1) after it
    // would overflow and fail.
    SemaphoreObject semaphore(SemaphoreObject::kMaximumCount - 1);
    ASSERT_FALSE(semaphore.Release(2));
    EXPECT_TRUE(semaphore.Release(1)) << "a refused release must add nothing";
}

TEST(SemaphoreObjectTest, InitialCountAboveTheMaximumGivesAnInvalidObject)
{
    // Construction itself does not report the failure; it shows in IsValid and in each later Wait
    // or Release.
    SemaphoreObject semaphore(SemaphoreObject::kMaximumCount + 1u);
    EXPECT_FALSE(semaphore.IsValid());
    errno = 0;
    const WaitOutcome outcome = semaphore.Wait(0);
    EXPECT_EQ(WAIT_FAILED, outcome.result);
    EXPECT_EQ(EBADF, outcome.error);
    EXPECT_EQ(EBADF, errno) << "recorded as the thread's last error";
    EXPECT_FALSE(semaphore.Release(1));
}

TEST(SemaphoreObjectTest, ReleaseWakesABlockedWaiter)
{
    SemaphoreObject semaphore(0);
    auto waiter = std::async(std::launch::async, [&] { return semaphore.Wait(INFINITE).result; });
    // This may run before the waiter blocks. The count then keeps the unit until the wait takes
    // it, so the result does not depend on timing.
    semaphore.Release(1);
    EXPECT_EQ(WAIT_OBJECT_0, waiter.get());
}
