// ThreadKillTests.cpp - kills of tasks whose own frames have cleanups, in every kind of wait, and
// kills racing broadcasts.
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
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Qor::Core;
using ThreadsTest::FinalExitCode;
using ThreadsTest::MakeTask;
using ThreadsTest::RecordingListener;
using ThreadsTest::WaitUntil;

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

struct BlockingWait {
    const char* name;
    std::function<void(Blocker&, TaskDirective&)> wait;
};

const BlockingWait kBlockingWaits[] = {
    {"sleep",
     [](Blocker&, TaskDirective&) {
         for (;;) {
             QorSleep(Elapse(100, Elapse::Milliseconds), false);
         }
     }},
    {"condition wait",
     [](Blocker& blocker, TaskDirective&) {
         const Lock lock(blocker.condition, kUnbounded);
         for (;;) {
             blocker.condition.Wait();
         }
     }},
    {"condition timed wait",
     [](Blocker& blocker, TaskDirective&) {
         const std::string text(100, 'x'); // a local that the unwinding destroys
         const Lock lock(blocker.condition, kUnbounded);
         for (;;) {
             blocker.condition.TimedWait(Elapse(50, Elapse::Milliseconds));
         }
     }},
    {"semaphore wait", [](Blocker& blocker, TaskDirective&) { blocker.semaphore.Wait(); }},
    {"writer lock wait", [](Blocker& blocker, TaskDirective&) { blocker.readersWriter.WaitWriterLock(); }},
    {"stop request wait", [](Blocker&, TaskDirective& directive) { directive.WaitForStopRequest(); }},
};

} // namespace

// The unwinding runs the task's own cleanups: a scope lock and a catch block that lets it through.
TEST(ThreadKill, TaskWithCleanupsIsKilledInEveryKindOfWait)
{
    for (const BlockingWait& blocking : kBlockingWaits) {
        Blocker blocker;
        blocker.readersWriter.WaitReaderLock();
        std::atomic<bool> waiting{false};
        std::atomic<bool> caught{false};
        const boost::shared_ptr<Thread> thread = Thread::Create("");
        thread->Start(MakeTask([&](TaskDirective& directive) {
            const Lock lock(blocker.mutex, kUnbounded);
            try {
                waiting.store(true);
                blocking.wait(blocker, directive);
            } catch (...) {
                caught.store(true);
                Qor::Platform::RethrowIfCancellation();
            }
            return 0;
        }));
        ASSERT_TRUE(WaitUntil([&] { return waiting.load(); })) << blocking.name;
        EXPECT_TRUE(thread->Kill(kLong)) << blocking.name;
        EXPECT_EQ(FinalExitCode(*thread), 0xDEAD) << blocking.name;
        EXPECT_TRUE(caught.load()) << blocking.name;
        EXPECT_TRUE(blocker.mutex.TryLock(Elapse(0))) << blocking.name << ": the scope lock was released";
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
