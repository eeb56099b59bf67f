// MutexTests.cpp - the re-entrant mutex, its time-outs and destruction, and the scope lock.
#include "Infrastructure/QorCore/Lock.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/Watchdog.h"
#include "Threads/MutexWaiters.h"
#include "Threads/UnboundedWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

using namespace Qor::Core;

namespace {

// Holds a mutex on another thread until released.
class Holder {
public:
    // The constructor returns once the thread has the mutex, so a test can rely on it being held
    // from the next statement on.
    explicit Holder(IMutex& mutex)
        : m_thread([this, &mutex] {
              mutex.Lock(UnboundedWait());
              m_locked.set_value();
              m_release.get_future().wait();
              // Set before the unlock, so a thread that gets the mutex afterwards is certain to
              // read true.
              m_releasing = true;
              mutex.Unlock();
          })
    {
        m_locked.get_future().wait();
    }
    ~Holder()
    {
        // The thread waits for this release, so a join without it would never end.
        Release();
        m_thread.join();
    }
    void Release()
    {
        // Both a test and the destructor may call this, and a promise throws when it is set twice.
        // The exchange lets the first call through alone.
        if (!m_released.exchange(true)) {
            m_release.set_value();
        }
    }
    bool Releasing() const { return m_releasing; }

private:
    std::promise<void> m_locked;
    std::promise<void> m_release;
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_releasing{false};
    // Declared last because members are built in order of declaration: the promises and flags must
    // exist before the thread uses them.
    std::thread m_thread;
};

bool TryFromOtherThread(IMutex& mutex)
{
    // The launch policy forces a new thread, since the mutex would let its holder re-enter. A
    // successful attempt is undone, so the probe leaves the mutex as it was.
    return std::async(std::launch::async, [&mutex] {
               const bool locked = mutex.TryLock(Elapse(0));
               if (locked) {
                   mutex.Unlock();
               }
               return locked;
           })
        .get();
}

// What a caller holding a null pointer hands to a scope lock. The pointer is read through a
// volatile, so the compiler cannot see that it is null; the sanitizer's check of the binding is
// off here because the binding is the case under test.
__attribute__((noinline, no_sanitize("null"))) const IMutex& NullMutex()
{
    IMutex* volatile none = nullptr;
    return *none;
}

} // namespace

TEST(MutexLocking, UnboundedLockWaitsForTheHolder)
{
    Mutex mutex;
    Holder holder(mutex);
    std::thread releaser([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        holder.Release();
    });
    Lock lock(mutex, UnboundedWait());
    // The releaser sleeps 100 ms first, so a lock that did not wait would find this still false.
    EXPECT_TRUE(holder.Releasing());
    lock.Release();
    releaser.join();
}

TEST(MutexLocking, BoundedLockRaisesLockTimeout)
{
    Mutex mutex;
    Holder holder(mutex);
    try {
        Lock lock(mutex, Elapse(20, Elapse::Milliseconds));
        FAIL() << "the lock was taken";
    } catch (const LockTimeout& timeout) {
        // The 20 ms appear as the .020 group after the seconds.
        EXPECT_STREQ(timeout.what(), "Attempt to lock mutex timed out after waiting for 00:00:00.020.000.000");
        EXPECT_EQ(timeout.GetData(AlertInfo::sLOG_NAME), "Qor.Core.Mutex");
    }
}

TEST(MutexLocking, TryLockMakesOneAttemptForZeroTimeout)
{
    Mutex mutex;
    EXPECT_TRUE(TryFromOtherThread(mutex));
    Holder holder(mutex);
    EXPECT_FALSE(mutex.TryLock());
    // A negative time-out counts as zero: one attempt, no wait.
    EXPECT_FALSE(mutex.TryLock(Elapse(-5, Elapse::Seconds)));
}

TEST(MutexLocking, HolderReentersAndMustUnlockAsOften)
{
    Mutex mutex;
    mutex.Lock(UnboundedWait());
    EXPECT_TRUE(mutex.TryLock());
    mutex.Lock(Elapse(1, Elapse::Seconds));
    // Three locks were taken. Two unlocks leave one, so the other thread is still refused until
    // the third.
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_FALSE(TryFromOtherThread(mutex));
    mutex.Unlock();
    EXPECT_TRUE(TryFromOtherThread(mutex));
}

TEST(ScopeLock, ResetKeepsTheHeldMutexAndSwitchesToAnother)
{
    Mutex first;
    Mutex second;
    {
        Lock lock(first, UnboundedWait());
        // If this took the mutex a second time, the switch to the other one would leave a level
        // behind and the probe of first would fail.
        lock.Reset(first, UnboundedWait());
        lock.Reset(second, UnboundedWait());
        EXPECT_TRUE(TryFromOtherThread(first));
        EXPECT_FALSE(TryFromOtherThread(second));
    }
    EXPECT_TRUE(TryFromOtherThread(second));
}

TEST(ScopeLock, NullMutexIsReportedAndNothingIsHeld)
{
    const TestSupport::DebugCapture capture;
    {
        const Lock lock(NullMutex(), UnboundedWait());
    }
    EXPECT_TRUE(capture.ReportedAssertion("m_Mutex != 0")) << capture.Text();
}

TEST(ScopeLock, FailedLockLeavesNothingHeld)
{
    Mutex busy;
    Mutex free;
    Holder holder(busy);
    Lock lock(free, UnboundedWait());
    // The old mutex is let go before the new one is tried, so after the time-out the scope lock
    // holds neither.
    EXPECT_THROW(lock.Reset(busy, Elapse(10, Elapse::Milliseconds)), LockTimeout);
    EXPECT_TRUE(TryFromOtherThread(free));
}

TEST(MutexDestruction, PollerEndsWithMutexDestroyedBeforeLockAcquired)
{
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "the holder destroys the mutex it holds, which ThreadSanitizer reports by design";
#endif
    auto* mutex = new Mutex;
    // Held by this thread, so the poller has to wait inside TryLock.
    mutex->Lock(UnboundedWait());
    std::atomic<bool> polling{false};
    auto poller = std::async(std::launch::async, [mutex, &polling] {
        polling = true;
        try {
            mutex->TryLock(Elapse(30, Elapse::Seconds));
        } catch (const MutexDestroyedBeforeLockAcquired&) {
            return true;
        }
        return false;
    });
    // The waiter count shows that the poller is inside the mutex. Deleting earlier could let it
    // call TryLock on freed memory.
    ASSERT_TRUE(TestSupport::BecomesTrue([&] { return polling && MutexWaiterCount(*mutex) == 1; }));
    delete mutex;
    EXPECT_TRUE(poller.get());
}
