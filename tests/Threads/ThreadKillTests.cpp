// ThreadKillTests.cpp - kills of tasks whose own frames have cleanups, in every kind of wait, kills
// racing broadcasts, kills whose own caller is cancelled, and kills that land after Kill gave up.
#include "ThreadTestSupport.h"

#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "Infrastructure/QorCore/Semaphore.h"
#include "Infrastructure/QorCore/Time.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Qor::Core;
using TestSupport::BecomesTrue;
using ThreadsTest::FinalExitCode;
using ThreadsTest::MakeTask;
using ThreadsTest::RecordingListener;

namespace {

const Elapse kLong(30, Elapse::Seconds);
const Elapse kUnbounded(2147483647, Elapse::Seconds);

// Waits that block a task until it is killed.
struct Blocker {
    Mutex mutex;
    Condition condition;
    Semaphore semaphore;
    ReadersWriterMutex readersWriter;
};

enum class Blocking { eSleep, eConditionWait, eConditionTimedWait, eSemaphoreWait, eWriterLockWait, eStopRequestWait };

struct BlockingCase {
    Blocking blocking;
    const char* name;
};

// Blocks in the wait the case names, called in the task's own frame, below its cleanups.
int BlockedTask(const BlockingCase& c, Blocker& blocker, TaskDirective& directive, std::atomic<bool>& waiting,
                std::atomic<bool>& caught)
{
    const Lock lock(blocker.mutex, kUnbounded);
    try {
        waiting.store(true);
        switch (c.blocking) {
        case Blocking::eSleep:
            for (;;) {
                QorSleep(Elapse(100, Elapse::Milliseconds), false);
            }
        case Blocking::eConditionWait: {
            const Lock inner(blocker.condition, kUnbounded);
            for (;;) {
                blocker.condition.Wait();
            }
        }
        case Blocking::eConditionTimedWait: {
            const std::string text(100, 'x'); // a local that the unwinding destroys
            const Lock inner(blocker.condition, kUnbounded);
            for (;;) {
                blocker.condition.TimedWait(Elapse(50, Elapse::Milliseconds));
            }
        }
        case Blocking::eSemaphoreWait: blocker.semaphore.Wait(); break;
        case Blocking::eWriterLockWait: blocker.readersWriter.WaitWriterLock(); break;
        case Blocking::eStopRequestWait: directive.WaitForStopRequest(); break;
        }
    } catch (...) {
        caught.store(true);
        Qor::Platform::RethrowIfCancellation();
    }
    return 0;
}

} // namespace

// The unwinding runs the task's own cleanups: a scope lock and a catch block that lets it through.
TEST(ThreadKill, TaskWithCleanupsIsKilledInEveryKindOfWait)
{
    const BlockingCase cases[] = {
        {Blocking::eSleep, "sleep"},
        {Blocking::eConditionWait, "condition wait"},
        {Blocking::eConditionTimedWait, "condition timed wait"},
        {Blocking::eSemaphoreWait, "semaphore wait"},
        {Blocking::eWriterLockWait, "writer lock wait"},
        {Blocking::eStopRequestWait, "stop request wait"},
    };
    for (const BlockingCase& c : cases) {
        Blocker blocker;
        blocker.readersWriter.WaitReaderLock();
        std::atomic<bool> waiting{false};
        std::atomic<bool> caught{false};
        const boost::shared_ptr<Thread> thread = Thread::Create("");
        thread->Start(MakeTask([&](TaskDirective& directive) { return BlockedTask(c, blocker, directive, waiting, caught); }));
        ASSERT_TRUE(BecomesTrue([&] { return waiting.load(); })) << c.name;
        EXPECT_TRUE(thread->Kill(kLong)) << c.name;
        EXPECT_EQ(FinalExitCode(*thread), 0xDEAD) << c.name;
        EXPECT_TRUE(caught.load()) << c.name;
        EXPECT_TRUE(blocker.mutex.TryLock(Elapse(0))) << c.name << ": the scope lock was released";
        blocker.mutex.Unlock();
        blocker.readersWriter.ReaderUnlock();
    }
}

namespace {

// Tasks on one condition: waiters with and without a limit, and broadcasters, which a kill can
// meet inside a broadcast.
boost::shared_ptr<Task> ConditionTask(Condition& condition, int kind)
{
    return MakeTask([&condition, kind](TaskDirective&) {
        std::minstd_rand random(static_cast<unsigned>(kind) + 1);
        for (;;) {
            {
                const Lock lock(condition, kUnbounded);
                if (kind == 0) {
                    condition.TimedWait(Elapse(1 + static_cast<int>(random() % 10), Elapse::Milliseconds));
                } else if (kind == 1) {
                    condition.Wait();
                } else {
                    condition.Broadcast();
                }
            }
            if (kind == 2) {
                QorSleep(Elapse(1, Elapse::Milliseconds), false);
            }
        }
        return 0;
    });
}

} // namespace

TEST(ThreadKill, KillsRacingBroadcastsAllEnd)
{
    constexpr int kKinds = 3;
    constexpr int kThreads = 9;
    constexpr int kKills = 1500;
    Condition condition;
    std::atomic<bool> done{false};
    std::thread broadcaster([&] {
        while (!done.load()) {
            {
                const Lock lock(condition, kUnbounded);
                condition.Broadcast();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<boost::shared_ptr<Thread>> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.push_back(Thread::Create(""));
        threads.back()->Start(ConditionTask(condition, i % kKinds), kLong);
    }
    int failed = 0;
    TestSupport::FinishWithin(
        [&] {
            std::minstd_rand random(7);
            for (int kill = 0; kill < kKills; ++kill) {
                const int i = static_cast<int>(random() % kThreads);
                failed += threads[i]->Kill(kLong) && threads[i]->IsState(Thread::eTHREAD_ERROR) ? 0 : 1;
                threads[i]->Start(ConditionTask(condition, i % kKinds), kLong);
            }
            for (const boost::shared_ptr<Thread>& thread : threads) {
                failed += thread->Kill(kLong) ? 0 : 1;
            }
        },
        "the kills", std::chrono::minutes(5));
    done.store(true);
    broadcaster.join();
    EXPECT_EQ(failed, 0);
}

namespace {

void ExpectEndedAsAKill(Thread& thread, const std::string& name)
{
    EXPECT_TRUE(thread.WaitFor(&kLong)) << name;
    EXPECT_TRUE(thread.IsState(Thread::eTHREAD_ERROR)) << name;
    EXPECT_FALSE(thread.IsAlive()) << name;
    ASSERT_TRUE(thread.GetLastError()) << name;
    EXPECT_EQ(thread.GetLastError()->GetData(AlertInfo::sMESSAGE), "Thread named " + name + " killed by call to Thread::Kill()");
    EXPECT_EQ(FinalExitCode(thread), 0xDEAD) << name;
}

} // namespace

TEST(ThreadKill, TaskThatKillsItselfEndsAsKilled)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("Suicidal");
    RecordingListener listener;
    thread->AddListener(listener);
    Thread* self = thread.get();
    std::atomic<bool> returned{false};
    thread->Start(MakeTask([&](TaskDirective&) {
        self->Kill(Elapse(0));
        returned.store(true);
        return 0;
    }));
    ExpectEndedAsAKill(*thread, "Suicidal");
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(listener.Errors(), std::vector<std::string>{"Thread named Suicidal killed by call to Thread::Kill()"});
    thread->RemoveListener(listener);
}

// The target reaches no cancellation point while its killer waits; the killer is killed in that
// wait. Once the target reaches one, the pending request ends it as a kill.
TEST(ThreadKill, TargetOfAKillerThatIsKilledEndsAsKilledLater)
{
    std::atomic<bool> spin{true};
    std::atomic<bool> spinning{false};
    const boost::shared_ptr<Thread> target = Thread::Create("Target");
    target->Start(MakeTask([&](TaskDirective&) {
        spinning.store(true);
        while (spin.load()) {
        }
        QorSleep(Elapse(10, Elapse::Milliseconds), false);
        return 0;
    }));
    ASSERT_TRUE(BecomesTrue([&] { return spinning.load(); }));
    const boost::shared_ptr<Thread> killer = Thread::Create("Killer");
    killer->Start(MakeTask([&](TaskDirective&) { return target->Kill(Elapse(0)) ? 1 : 0; }));
    ASSERT_TRUE(BecomesTrue([&] { return ThreadInternals::KillRequested(*target); }));
    EXPECT_TRUE(killer->Kill(kLong));
    EXPECT_EQ(FinalExitCode(*killer), 0xDEAD);
    EXPECT_TRUE(target->IsRunning());
    spin.store(false);
    ExpectEndedAsAKill(*target, "Target");
}

// Raising runs with cancellation disabled, so the kills of tasks that only raise and catch errors
// give up; the runs end as kills once released, and the shut-down afterwards meets no thread of
// theirs.
TEST(ThreadKill, ShutDownAfterKillsOfRaisingTasksThatGaveUp)
{
    const TestSupport::ChildResult run = TestSupport::ChildProcess({KILL_PROBE, "raisers"}).Run();
    EXPECT_EQ(run.out, "Error handling started up via initial throw...\n"
                       "ended as kills: 4\n"
                       "shut down\n");
    EXPECT_TRUE(run.Exited(0)) << run;
}
