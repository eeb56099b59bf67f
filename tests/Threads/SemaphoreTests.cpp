// SemaphoreTests.cpp - the counting semaphore and its readable count.
#include "Infrastructure/QorCore/Semaphore.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Thread.h"
#include "ThreadTestSupport.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace Qor::Core;
using TestSupport::DebugCapture;

// Checks that the units a semaphore hands out and the count it reports agree, and where they part.
// In ordinary use a post raises both, a successful wait lowers both and a failed wait leaves them
// alone. When a post is too large or the semaphore could not be created, the reported count
// differs from what can be taken, so these tests check waits and GetCount separately. Threads
// appear where a unit must cross from poster to waiter, and the count is read after they have
// ended.
TEST(SemaphoreTest, ThreePostsGiveThreeUnitsAndNoFourth)
{
    Semaphore semaphore(0);
    for (int i = 0; i < 3; ++i) {
        semaphore.Post(1);
    }
    EXPECT_EQ(3u, semaphore.GetCount());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(semaphore.TryWait()) << i;
    }
    EXPECT_FALSE(semaphore.TryWait());
    EXPECT_EQ(0u, semaphore.GetCount());
}

TEST(SemaphoreTest, InitialCountIsAvailable)
{
    Semaphore semaphore(2);
    EXPECT_EQ(2u, semaphore.GetCount());
    semaphore.Wait();
    // The second of the two initial units is still there, so this succeeds without using up its
    // time.
    EXPECT_TRUE(semaphore.TimedWait(Elapse(10, Elapse::Milliseconds)));
    EXPECT_FALSE(semaphore.TryWait());
}

TEST(SemaphoreTest, PostOfTwoReleasesTwoWaiters)
{
    Semaphore semaphore(0);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            semaphore.Wait();
            ++released;
        });
    }
    // It makes no difference whether the threads are asleep yet: a unit posted early is kept until
    // its waiter arrives.
    semaphore.Post(2);
    TestSupport::FinishWithin([&] {
        for (std::thread& waiter : waiters) {
            waiter.join();
        }
    }, "the waiters");
    EXPECT_EQ(2, released);
    EXPECT_EQ(0u, semaphore.GetCount());
}

TEST(SemaphoreTest, TimedWaitOnAnEmptySemaphoreFailsAndLeavesTheCount)
{
    Semaphore semaphore(0);
    EXPECT_FALSE(semaphore.TimedWait(Elapse(50, Elapse::Milliseconds)));
    // A negative time is treated as already over: the wait fails and takes nothing.
    EXPECT_FALSE(semaphore.TimedWait(Elapse(-1, Elapse::Seconds)));
    EXPECT_EQ(0u, semaphore.GetCount());
}

TEST(SemaphoreTest, PostOfZeroIsReportedAndChangesNothing)
{
    Semaphore semaphore(1);
    const DebugCapture capture;
    semaphore.Post(0);
    EXPECT_TRUE(capture.ReportedAssertion("amount > 0")) << capture.Text();
    EXPECT_EQ(1u, semaphore.GetCount());
    // One success and one refusal show that the single initial unit is still the only one,
    // whatever the count says.
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
}

TEST(SemaphoreTest, WaitingThreadsTakeEveryPostedUnitOnce)
{
    Semaphore semaphore(0);
    constexpr int kUnits = 2000;
    std::atomic<int> taken{0};
    std::vector<std::thread> consumers;
    for (int i = 0; i < 4; ++i) {
        consumers.emplace_back([&] {
            // A consumer stops once it has found nothing for 200 milliseconds, so the threads end
            // by themselves after the last post.
            while (semaphore.TimedWait(Elapse(200, Elapse::Milliseconds))) {
                ++taken;
            }
        });
    }
    for (int i = 0; i < kUnits; ++i) {
        semaphore.Post(1);
    }
    for (std::thread& consumer : consumers) {
        consumer.join();
    }
    // Four consumers share the units. A unit taken twice would push the sum above 2000, a lost one
    // would leave it below.
    EXPECT_EQ(kUnits, taken);
    EXPECT_EQ(0u, semaphore.GetCount());
}

TEST(SemaphoreTest, SemaphoreThatCouldNotBeCreatedIsReportedAndFailsEveryWait)
{
    const DebugCapture capture;
    // One more than the maximum of 0x7FFFFFFF used in the next test, so creation fails and the
    // object is left without a usable handle.
    Semaphore semaphore(0x80000000u);
    EXPECT_TRUE(capture.ReportedAssertion("0 != m_hSemaphore")) << capture.Text();
    // The expected text is built from the error code, so the check does not depend on the wording
    // of the system's message.
    const std::string badHandle = std::strerror(EBADF);
    try {
        semaphore.Wait();
        // Reached only if Wait returns, which would otherwise let the test pass without having
        // checked the exception.
        ADD_FAILURE() << "Wait did not raise";
    } catch (const OSError& error) {
        EXPECT_EQ(badHandle, std::string(error.what()));
        EXPECT_EQ("Qor.Core.Semaphore", error.GetData(AlertInfo::sLOG_NAME));
    }
    EXPECT_THROW(semaphore.TryWait(), OSError);
    EXPECT_EQ(0x80000000u, semaphore.GetCount()) << "a failed wait leaves the count";
}

TEST(SemaphoreTest, PostBeyondTheMaximumRaisesTheCountButAddsNoUnit)
{
    constexpr unsigned kMaximum = 0x7FFFFFFFu;
    Semaphore semaphore(kMaximum - 1);
    semaphore.Post(1); // the last unit of room
    EXPECT_EQ(kMaximum, semaphore.GetCount());
    // Only the count moves, to the maximum plus 2. The units stay at the maximum, as not even a
    // part of the post is added.
    semaphore.Post(2); // refused whole
    EXPECT_EQ(kMaximum + 2u, semaphore.GetCount()) << "the count is raised before the post";
    EXPECT_TRUE(semaphore.TryWait());
    // The try before this left the maximum less 1 in units and a count of the maximum plus 1. This
    // post fills the units again and brings the count to plus 2, and the last try leaves it at
    // plus 1.
    semaphore.Post(1); // room again for one, decided by the object
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_EQ(kMaximum + 1u, semaphore.GetCount());
}

TEST(SemaphoreTest, PostWithNoWaiterKeepsTheUnitForTheNextWait)
{
    Semaphore semaphore(0);
    semaphore.Post(1);
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        semaphore.Wait();
        taken = true;
    });
    TestSupport::FinishWithin([&] { waiter.join(); }, "the waiter");
    EXPECT_TRUE(taken);
    EXPECT_EQ(0u, semaphore.GetCount());
}

// Each round hands one unit across and back; a post that misses a waiter about to sleep leaves both
// threads waiting for ever, which the watchdog turns into a failure.
TEST(SemaphoreTest, PostsRacingWaitersThatAreAboutToSleepLoseNoWakeUp)
{
    constexpr int kRounds = 20000;
    Semaphore ping(0);
    Semaphore pong(0);
    // A plain int is enough, as only the partner changes it and it is read after the join.
    int partnerRounds = 0;
    std::thread partner([&] {
        for (int round = 0; round < kRounds; ++round) {
            ping.Wait();
            ++partnerRounds;
            pong.Post(1);
        }
    });
    TestSupport::FinishWithin([&] {
        // At most one unit is under way at a time, so in each round either side may be just about
        // to sleep when its post comes.
        for (int round = 0; round < kRounds; ++round) {
            ping.Post(1);
            pong.Wait();
        }
        partner.join();
    }, "the ping-pong");
    EXPECT_EQ(kRounds, partnerRounds);
    EXPECT_EQ(0u, ping.GetCount());
    EXPECT_EQ(0u, pong.GetCount());
}

// Killed waiters take no unit: the units posted after the kills are all there for the next waits.
TEST(SemaphoreTest, KilledWaitersLeaveTheCountRight)
{
    Semaphore semaphore(0);
    std::atomic<int> waiting{0};
    std::vector<boost::shared_ptr<Thread>> threads;
    for (int i = 0; i < 3; ++i) {
        threads.push_back(Thread::Create(""));
        threads.back()->Start(ThreadsTest::MakeTask([&](TaskDirective&) {
            // Counted before the wait, so three means that each thread has reached the wait or is
            // about to enter it.
            ++waiting;
            semaphore.Wait();
            return 1;
        }));
    }
    ASSERT_TRUE(TestSupport::BecomesTrue([&] { return waiting.load() == 3; }));
    for (const boost::shared_ptr<Thread>& thread : threads) {
        EXPECT_TRUE(thread->Kill(Elapse(30, Elapse::Seconds)));
        // The task would return 1 if its wait ended normally, so this code shows that the thread
        // was killed.
        EXPECT_EQ(0xDEAD, ThreadsTest::FinalExitCode(*thread));
    }
    EXPECT_EQ(0u, semaphore.GetCount());
    // If a killed thread were still taken for a waiter, it could use up one of these two units,
    // and one of the tries below would fail.
    semaphore.Post(2);
    EXPECT_EQ(2u, semaphore.GetCount());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
}
