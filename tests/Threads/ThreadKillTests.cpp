// ThreadKillTests.cpp - kills of tasks whose own frames have cleanups, in every kind of wait.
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
