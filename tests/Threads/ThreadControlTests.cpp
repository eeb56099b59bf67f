// ThreadControlTests.cpp - stop requests, kills, liveness, state waits and waits on many threads.
#include "ThreadTestSupport.h"

#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "Infrastructure/QorCore/Time.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

using namespace Qor::Core;
using TestSupport::BecomesTrue;
using ThreadsTest::FinalExitCode;
using ThreadsTest::MakeTask;
using ThreadsTest::RecordingListener;
using ThreadsTest::UntilStopped;

namespace {

// Drives threads from outside with stops, kills and waits, then checks the state, exit code and
// last error each run leaves. Where a step must come after the task has got somewhere, the task
// sets an atomic and the test waits on it with BecomesTrue. KillWhileBlocked wraps that handshake
// for kills inside lock and condition waits. The tasks capture the tests' local variables by
// reference, so a run has to be over before those go out of scope.
const Elapse kLong(30, Elapse::Seconds);
// The largest 32-bit signed int, about 68 years in seconds. Scope locks inside tasks use it so
// that they do not give up before a kill or a wake-up arrives.
const Elapse kUnbounded(2147483647, Elapse::Seconds);
typedef std::chrono::steady_clock Clock;

// Sleeps in short steps until stopped, counting its rounds.
boost::shared_ptr<Task> Polling(std::atomic<int>& rounds)
{
    // The flag is read once per round, so a stop request is noticed after about 10 ms at the
    // latest, plus scheduling. The counter is captured by reference and must outlive the run.
    return MakeTask([&rounds](TaskDirective& directive) {
        while (!directive.MustStop()) {
            ++rounds;
            QorSleep(Elapse(10, Elapse::Milliseconds), false);
        }
        return 0;
    });
}

// Sleeps until killed.
boost::shared_ptr<Task> SleepingForever(std::atomic<bool>& inside)
{
    return MakeTask([&inside](TaskDirective&) {
        // Set before the first sleep, which is the first place where a kill can land, so a killed
        // run has still set it.
        inside.store(true);
        for (;;) {
            QorSleep(Elapse(100, Elapse::Milliseconds), false);
        }
        // Not reached; it gives the lambda its int result type.
        return 0;
    });
}

} // namespace

TEST(ThreadStop, PollingTaskEndsCompleted)
{
    std::atomic<int> rounds{0};
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    ASSERT_TRUE(thread->Start(Polling(rounds), kLong));
    // One finished round proves that the stop meets a loop already running, not a task still
    // starting.
    ASSERT_TRUE(BecomesTrue([&] { return rounds.load() > 0; }));
    EXPECT_TRUE(thread->Stop(kLong));
    EXPECT_EQ(thread->GetState(), Thread::eTHREAD_COMPLETED);
    EXPECT_TRUE(thread->MustStop()); // the flag stays set until the next start
}

TEST(ThreadStop, ZeroTimeoutReturnsAtOnceAndTheThreadStillStops)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    ASSERT_TRUE(thread->Start(UntilStopped(), kLong));
    // With no time to wait, true means that the request was made, not that the run is over; the
    // WaitFor below establishes that.
    EXPECT_TRUE(thread->Stop(Elapse(0)));
    EXPECT_TRUE(thread->WaitFor(&kLong));
    EXPECT_EQ(thread->GetState(), Thread::eTHREAD_COMPLETED);
}

TEST(ThreadStop, StopRightAfterStartReachesTheNewRun)
{
    // No wait separates Start from Stop, so the request can come before the task has begun. If
    // starting a run wiped such a request, the task would go on and Stop would use up its 30
    // seconds. Twenty fresh threads give that race more chances to show.
    for (int run = 0; run < 20; ++run) {
        const boost::shared_ptr<Thread> thread = Thread::Create("");
        thread->Start(UntilStopped());
        EXPECT_TRUE(thread->Stop(kLong)) << run;
        EXPECT_EQ(thread->GetState(), Thread::eTHREAD_COMPLETED) << run;
    }
}

TEST(ThreadStop, IdleThreadGetsNoFlag)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    // Nothing is running, so there is nothing to wait for and Stop succeeds. It must not leave a
    // request behind either.
    EXPECT_TRUE(thread->Stop(kLong));
    EXPECT_FALSE(thread->MustStop());
    EXPECT_FALSE(thread->IsAlive());
}

TEST(ThreadStop, TimedWaitForStopRequestSeesTheStopOrTimesOut)
{
    // -1 means the task never got to its verdict, 0 that one of its three checks failed, 1 that
    // all held.
    std::atomic<int> outcome{-1};
    std::atomic<bool> waiting{false};
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->Start(MakeTask([&](TaskDirective& directive) {
        const auto begin = Clock::now();
        const bool early = directive.TimedWaitForStopRequest(Elapse(100, Elapse::Milliseconds));
        const bool waitedLongEnough = Clock::now() - begin >= std::chrono::milliseconds(100);
        // Set only after the first wait has timed out, so the test's Stop cannot cut that one
        // short and spoil the 100 ms measurement.
        waiting.store(true);
        const bool stopped = directive.TimedWaitForStopRequest(kLong);
        outcome.store(!early && waitedLongEnough && stopped ? 1 : 0);
        return 0;
    }));
    ASSERT_TRUE(BecomesTrue([&] { return waiting.load(); }));
    // Stop also waits for the run to end, so the outcome is written before it is read.
    thread->Stop(kLong);
    EXPECT_EQ(outcome.load(), 1);
}

TEST(ThreadKill, BlockedTaskEndsInErrorWithExitCodeDead)
{
    for (int run = 0; run < 10; ++run) {
        std::atomic<bool> inside{false};
        const boost::shared_ptr<Thread> thread = Thread::Create("Doomed");
        RecordingListener listener;
        thread->AddListener(listener);
        thread->Start(SleepingForever(inside));
        // The kill follows the start without a handshake, so it may be requested before the task
        // has begun. The task must still get as far as its first sleep, which the check of the
        // inside flag confirms.
        ASSERT_TRUE(thread->Kill(Elapse(5, Elapse::Seconds))) << run;
        EXPECT_TRUE(inside.load());
        EXPECT_FALSE(thread->IsRunning());
        EXPECT_TRUE(thread->IsState(Thread::eTHREAD_ERROR));
        ASSERT_TRUE(thread->GetLastError());
        EXPECT_EQ(thread->GetLastError()->GetData(AlertInfo::sMESSAGE), "Thread named Doomed killed by call to Thread::Kill()");
        // Comparing the whole vector also proves that the kill was reported once, not twice.
        EXPECT_EQ(listener.Errors(), std::vector<std::string>{"Thread named Doomed killed by call to Thread::Kill()"});
        EXPECT_EQ(FinalExitCode(*thread), 0xDEAD);
        // The listener is declared after the thread and so destroyed before it; it has to be taken
        // off first.
        thread->RemoveListener(listener);
    }
}

TEST(ThreadKill, ThreadThatIsNotAliveIsLeftAlone)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    EXPECT_TRUE(thread->Kill(kLong));
    EXPECT_EQ(thread->GetState(), Thread::eTHREAD_IDLE);
    thread->Start(MakeTask([](TaskDirective&) { return 4; }));
    ASSERT_TRUE(thread->WaitFor(&kLong));
    // A kill that comes after the end changes nothing: the run keeps its completed state and its
    // own exit code 4 instead of 0xDEAD.
    EXPECT_TRUE(thread->Kill(kLong));
    EXPECT_EQ(thread->GetState(), Thread::eTHREAD_COMPLETED);
    EXPECT_EQ(FinalExitCode(*thread), 4);
}

TEST(ThreadKill, KilledThreadCanRunAgain)
{
    std::atomic<bool> inside{false};
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->Start(SleepingForever(inside));
    // Success is expected even with a zero timeout, because the task soon reaches a sleep where
    // the request can land.
    ASSERT_TRUE(thread->Kill(Elapse(0)));
    thread->Start(MakeTask([](TaskDirective&) { return 5; }));
    ASSERT_TRUE(thread->WaitFor(&kLong));
    // The second run's 5 replaces what the kill left, so neither the error nor 0xDEAD carries
    // over.
    EXPECT_EQ(thread->GetResult(), 5);
    EXPECT_EQ(FinalExitCode(*thread), 5);
}

// A task without a cancellation point cannot be killed in time: Kill gives up. The request lands
// once the task reaches a cancellation point, and the run still ends as a kill.
TEST(ThreadKill, TaskThatReachesNoCancellationPointIsNotKilled)
{
    std::atomic<bool> spin{true};
    std::atomic<bool> spinning{false};
    const boost::shared_ptr<Thread> thread = Thread::Create("Busy");
    RecordingListener listener;
    thread->AddListener(listener);
    thread->Start(MakeTask([&](TaskDirective&) {
        spinning.store(true);
        // Loading an atomic is no cancellation point, so the request stays pending for as long as
        // this loop spins.
        while (spin.load()) {
        }
        QorSleep(Elapse(10, Elapse::Milliseconds), false);
        return 0;
    }));
    ASSERT_TRUE(BecomesTrue([&] { return spinning.load(); }));
    EXPECT_FALSE(thread->Kill(Elapse(0)));
    EXPECT_TRUE(thread->IsRunning());
    // Lets the task go on to its sleep, where the pending request ends it before it can return 0.
    spin.store(false);
    const std::string killed = "Thread named Busy killed by call to Thread::Kill()";
    EXPECT_TRUE(thread->WaitFor(&kLong));
    EXPECT_EQ(FinalExitCode(*thread), 0xDEAD);
    EXPECT_FALSE(thread->IsAlive());
    EXPECT_TRUE(thread->IsState(Thread::eTHREAD_ERROR));
    ASSERT_TRUE(thread->GetLastError());
    EXPECT_EQ(thread->GetLastError()->GetData(AlertInfo::sMESSAGE), killed);
    EXPECT_EQ(listener.Errors(), std::vector<std::string>{killed});
    thread->RemoveListener(listener);
}

namespace {

// Runs `block` on a thread, kills the thread while it is blocked, and returns whether the kill worked.
template <class Block> bool KillWhileBlocked(Block block)
{
    std::atomic<bool> entered{false};
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->Start(MakeTask([&](TaskDirective&) {
        entered.store(true);
        block();
        return 0;
    }));
    if (!BecomesTrue([&] { return entered.load(); })) {
        return false;
    }
    // The flag is set just before the block is called, so this pause gives the thread time to get
    // from there into the wait itself.
    QorSleep(Elapse(50, Elapse::Milliseconds), false); // into the wait
    // The exit code tells a real kill from a block that simply returned, which would have ended
    // the run with 0.
    return thread->Kill(kLong) && FinalExitCode(*thread) == 0xDEAD;
}

} // namespace

TEST(ThreadKill, KilledWhileWaitingForAWriterLockLeavesTheMutexUsable)
{
    ReadersWriterMutex mutex;
    // The test's own reader lock keeps the writer in the task waiting until the kill.
    mutex.WaitReaderLock();
    ASSERT_TRUE(KillWhileBlocked([&] { mutex.WaitWriterLock(); }));
    mutex.ReaderUnlock();
    // Works only if the killed writer neither owns the lock nor blocks its queue. The reader lock
    // afterwards shows that no waiting writer is still counted.
    EXPECT_TRUE(mutex.TimedWaitWriterLock(kLong));
    mutex.WriterUnlock();
    EXPECT_TRUE(mutex.TryWaitReaderLock());
    mutex.ReaderUnlock();
}

TEST(ThreadKill, KilledWhileWaitingForAReaderLockLeavesTheMutexUsable)
{
    ReadersWriterMutex mutex;
    mutex.WaitWriterLock();
    // The limit of 30 seconds is far longer than the pause before the kill, so the wait does not
    // time out first.
    ASSERT_TRUE(KillWhileBlocked([&] { mutex.TimedWaitReaderLock(kLong); }));
    mutex.WriterUnlock();
    EXPECT_TRUE(mutex.TimedWaitReaderLock(kLong));
    mutex.ReaderUnlock();
    // A writer needs the mutex to itself, so this would fail if the killed reader were still
    // counted as a holder.
    EXPECT_TRUE(mutex.TryWaitWriterLock());
    mutex.WriterUnlock();
}

TEST(ThreadKill, KilledWhileInAConditionWaitLeavesTheConditionUsable)
{
    Condition condition;
    ASSERT_TRUE(KillWhileBlocked([&] {
        // The condition serves as its own lock. The kill has to unwind through this scope and
        // release it, or the second waiter below would never get in.
        const Lock lock(condition, kUnbounded);
        condition.Wait();
    }));
    std::atomic<bool> woken{false};
    const boost::shared_ptr<Thread> waiter = Thread::Create("");
    std::atomic<bool> waiting{false};
    waiter->Start(MakeTask([&](TaskDirective&) {
        const Lock lock(condition, kUnbounded);
        // Set while the lock is held, so the test can take the lock only once Wait has given it
        // up. The broadcast therefore cannot come before the wait and be lost.
        waiting.store(true);
        while (!woken.load()) {
            condition.Wait();
        }
        return 0;
    }));
    ASSERT_TRUE(BecomesTrue([&] { return waiting.load(); }));
    {
        const Lock lock(condition, kLong);
        woken.store(true);
        condition.Broadcast();
    }
    EXPECT_TRUE(waiter->WaitFor(&kLong));
}

TEST(ThreadWaits, TimedWaitForAStateThatDoesNotComeTimesOut)
{
    std::atomic<bool> fail{false};
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    // The result type is spelled out because the body only throws and has no return to deduce it
    // from.
    thread->Start(MakeTask([&](TaskDirective&) -> int {
        while (!fail.load()) {
            QorSleep(Elapse(1, Elapse::Milliseconds), false);
        }
        throw LogicError("ends in error");
    }));
    fail.store(true);
    const auto begin = Clock::now();
    // The run ends in error early in this wait, yet the wait is expected to last its full second,
    // since a later run could still complete.
    EXPECT_FALSE(thread->TimedWaitForState(Thread::eTHREAD_COMPLETED, Elapse(1, Elapse::Seconds)));
    EXPECT_GE(Clock::now() - begin, std::chrono::seconds(1));
    EXPECT_TRUE(thread->TimedWaitForState(Thread::eTHREAD_NOT_RUNNING, Elapse(0)));
    EXPECT_TRUE(thread->WaitFor(nullptr));
    // An error thrown by the task gives -1, unlike the 0xDEAD of a kill.
    EXPECT_EQ(FinalExitCode(*thread), -1);
}

TEST(ThreadWaits, WaitForAllStopsAtTheFirstThreadThatDoesNotEnd)
{
    boost::shared_ptr<Thread> threads[3] = {Thread::Create(""), Thread::Create(""), Thread::Create("")};
    threads[0]->Start(MakeTask([](TaskDirective&) { return 0; }));
    // The thread that keeps running sits between two that end by themselves, so the result depends
    // on it alone.
    threads[1]->Start(UntilStopped());
    threads[2]->Start(MakeTask([](TaskDirective&) { return 0; }));
    Elapse shortWait(300, Elapse::Milliseconds);
    const auto begin = Clock::now();
    EXPECT_FALSE(Thread::WaitForAll(threads, 3, &shortWait));
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(300));
    threads[1]->Stop(Elapse(0));
    // The empty pointer stands for an unused slot, which the wait has to skip.
    boost::shared_ptr<Thread> withGap[4] = {threads[0], boost::shared_ptr<Thread>(), threads[1], threads[2]};
    EXPECT_TRUE(Thread::WaitForAll(withGap, 4, nullptr));
    Elapse longWait = kLong;
    EXPECT_TRUE(Thread::WaitForAll(withGap, 4, &longWait));
}

TEST(ThreadWaits, StateWaitOnTheThreadItselfIsReported)
{
    TestSupport::DebugCapture debug;
    std::atomic<int> answer{-1};
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    Thread* self = thread.get();
    thread->Start(MakeTask([&](TaskDirective&) {
        // The wait is reported as an assertion but still answers: the task is running, so the
        // result is 1.
        answer.store(self->TryWaitForState(Thread::eTHREAD_RUNNING) ? 1 : 0);
        return 0;
    }));
    ASSERT_TRUE(thread->WaitFor(&kLong));
    EXPECT_EQ(answer.load(), 1);
    EXPECT_TRUE(debug.ReportedAssertion("!IsCurrentThread()"));
}
