// The thread suite's own parts: state names and checks, the failure guard, and the mended waits of
// its lifetime and deadlock tests.
#include "AutoTest/TEST_QorThreadTasks.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TEST_QorThread.h"
#include "Infrastructure/QorCore/Time.h"
#include "TestSupport/ExpectRaised.h"
#include "TestSupport/Watchdog.h"
#include "Threads/MultiWaitProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <initializer_list>
#include <stdexcept>
#include <thread>

using Qor::Core::Elapse;
using Qor::Core::Lock;
using Qor::Core::Task;
using Qor::Core::Thread;

namespace {

const Elapse kForever(0x7fffffff, Elapse::Seconds);

// Reaches the suite's protected tests.
class ThreadSuiteProbe : public TEST_QorThread {
public:
    using TEST_QorThread::DeadlockTest;
    using TEST_QorThread::TestLifetimeManagement;
};

// Runs the suite's test under a bound; a failure of it fails the test with its text.
template <class F> void ExpectPasses(F&& test, const char* what)
{
    try {
        TestSupport::FinishWithin(test, what, std::chrono::minutes(2));
    } catch (const Qor::Core::Test::Failure& failure) {
        ADD_FAILURE() << what << " failed: " << failure.what();
    }
}

// Takes a mutex without limit and holds it until told to end.
class Contender : public Task {
public:
    Contender(Qor::Core::Mutex& mutex, std::atomic<bool>& end) : m_mutex(mutex), m_end(end) {}
    int Run(Qor::Core::TaskDirective&) override
    {
        Lock lock(m_mutex, kForever);
        while (!m_end) {
            QorSleep(50, Elapse::Milliseconds, false);
        }
        return 0;
    }

private:
    Qor::Core::Mutex& m_mutex;
    std::atomic<bool>& m_end;
};

bool GateCounts(const Qor::Core::MultiWait& gate, std::uint32_t waiters)
{
    return TestSupport::BecomesTrue([&] { return Qor::Core::MultiWaitCountedWaiters(gate) == waiters; });
}

void EmptyMessageQueue()
{
    msgQueue.SetReleaseWaiters(false);
    int item = 0;
    while (msgQueue.Pop(item)) {
    }
    while (msgQueue.GetSemaphore().TryWait()) {
    }
}

boost::shared_ptr<Thread> StartOn(Task& task)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->Start(boost::shared_ptr<Task>(&task, Qor::Core::NoDelete()), Elapse(0));
    return thread;
}

} // namespace

TEST(ThreadSuiteState, EachStateHasANameOfNineCharacters)
{
    const struct {
        int state;
        const char* name;
    } cases[] = {{1, "Idle     "}, {2, "Running  "}, {4, "Completed"}, {8, "Error    "}, {0, ""}, {13, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ThreadStateName(static_cast<Thread::EState>(c.state)), c.name) << c.state;
    }
}

TEST(ThreadSuiteState, ANeverStartedThreadFailsTheCheckForRunningWithItsStateAndId)
{
    boost::shared_ptr<Thread> threads[] = {Thread::Create("")};
    const std::optional<Qor::Core::Test::Failure> failure = TestSupport::ExpectRaised<Qor::Core::Test::Failure>(
        [&threads] { CheckThreadState(Thread::eTHREAD_RUNNING, threads, 1); });
    ASSERT_TRUE(failure);
    EXPECT_STREQ(failure->what(), "[1/1] Test Expected Thread State, ID:     0 Idle       Expected: Running  ");
    EXPECT_NO_THROW(CheckThreadState(Thread::eTHREAD_IDLE, threads, 1));
}

// The tasks live in the failing scope, as the general test's once did: a thread the guard left
// running would use them after it (AddressSanitizer reports that).
TEST(ThreadSuiteGuard, AFailureEndsProducersAtBothGatesAConsumerOnAnEmptyQueueAndALockContender)
{
    EmptyMessageQueue();
    g_iNextSourceId = 0;
    Qor::Core::Mutex held;
    std::atomic<bool> endContender{false};
    std::vector<boost::shared_ptr<Thread>> threads;
    try {
        SourceTask atEndGate;
        SourceTask atStartGate;
        SinkTask consumer;
        Contender contender(held, endContender);
        TestThreadsGuard guard(TestThreadsGuard::Ending::eSTOP, [&endContender] {
            g_mwStartSources.releaseWaiters();
            g_mwEndSources.releaseWaiters();
            msgQueue.SetReleaseWaiters(true);
            endContender = true;
        }, Elapse(30, Elapse::Seconds));
        Lock holding(held, kForever);

        threads.push_back(StartOn(atEndGate));
        guard.Add(threads.back());
        ASSERT_TRUE(GateCounts(g_mwStartSources, 1));
        g_mwStartSources.releaseWaiters();
        threads.back()->Stop(Elapse(0));
        ASSERT_TRUE(GateCounts(g_mwEndSources, 1));
        EmptyMessageQueue();

        for (Task* task : std::initializer_list<Task*>{&atStartGate, &consumer, &contender}) {
            threads.push_back(StartOn(*task));
            guard.Add(threads.back());
        }
        ASSERT_TRUE(GateCounts(g_mwStartSources, 1));
        for (const boost::shared_ptr<Thread>& thread : threads) {
            ASSERT_TRUE(thread->TimedWaitForState(Thread::eTHREAD_RUNNING, Elapse(60, Elapse::Seconds)));
        }
        throw std::runtime_error("a failed check");
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(threads.size(), 4u);
    for (const boost::shared_ptr<Thread>& thread : threads) {
        EXPECT_FALSE(thread->IsAlive()) << thread->GetName();
    }
    EXPECT_TRUE(held.TryLock());
    held.Unlock();
    EmptyMessageQueue();
}

// Another thread holds the release condition's lock for the test's first 300 ms, so its first task
// reaches its wait only after the 100 ms the test once relied on.
TEST(ThreadSuiteLifetime, PassesWhenTheFirstTaskReachesItsWaitLate)
{
    std::promise<void> holding;
    std::thread holder([&holding] {
        Lock lock(LifetimeTestTask::sm_TaskRelease, kForever);
        holding.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    holding.get_future().wait();
    ThreadSuiteProbe suite;
    ExpectPasses([&suite] { suite.TestLifetimeManagement(); }, "the lifetime test");
    holder.join();
}

TEST(ThreadSuiteDeadlock, PassesTwentyTimesInOneProcess)
{
    ThreadSuiteProbe suite;
    for (int run = 0; run < 20 && !HasFailure(); ++run) {
        ExpectPasses([&suite] { suite.DeadlockTest(); }, "the deadlock test");
    }
}
