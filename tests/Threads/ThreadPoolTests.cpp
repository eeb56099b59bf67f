// ThreadPoolTests.cpp - callbacks, callback tasks on their own threads, and thread pools.
#include "ThreadTestSupport.h"

#include "Infrastructure/QorCore/CallbackTask.h"
#include "Infrastructure/QorCore/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>

using namespace Qor::Core;

namespace {

// Checks callbacks that run on other threads, either queued on a pool with Execute or each on its
// own thread through StartThread. Pool callbacks are passed as raw pointers, so each pool is
// declared after its callback and target and is destroyed before them. Tests that let queued calls
// run wait with WaitUntilIdle before they read the target. With StartThread the callback travels
// in a shared pointer, and the outcome is read from the thread once its run is over.
const Elapse kLong(30, Elapse::Seconds);

// Records the name of the thread each call runs on; every call waits until `expected` calls have
// arrived, so that each runs on a thread of its own.
class NameRecorder {
public:
    explicit NameRecorder(int expected) : m_expected(expected) {}
    void Record(int)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        names.insert(ThreadsTest::ProcComm(Thread::GetCurrentId()));
        ++m_arrived;
        m_changed.notify_all();
        // Waiting releases the mutex so that the other calls can record themselves. With 3
        // expected, the first two calls keep their threads busy and the third has to run on
        // another one. The time limit keeps a missing call from blocking the pool for good.
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_arrived >= m_expected; });
    }
    std::set<std::string> names;

private:
    const int m_expected;
    int m_arrived = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

class Counter {
public:
    void Add(int amount)
    {
        // Thrown before either count changes, so a refused call leaves no trace in them.
        if (amount < 0) {
            throw std::runtime_error("refused");
        }
        total += amount;
        ++calls;
    }
    int Twice(int value) { return 2 * value; }
    // Atomic because several pool threads can add at the same time.
    std::atomic<int> total{0};
    std::atomic<int> calls{0};
};

// The global callbacks take plain function pointers, which carry no state, so these functions
// leave their results in globals.
std::atomic<bool> g_ran{false};
Elapse g_argument;

void Mark() { g_ran.store(true); }
bool True() { return true; }
void TakeElapse(Elapse argument) { g_argument = argument; }

} // namespace

TEST(ThreadPool, ThreadsAreNamedAfterThePool)
{
    NameRecorder recorder(3);
    MethodCallbackArg<NameRecorder, int> callback(&recorder, &NameRecorder::Record);
    {
        // The inner scope destroys the pool before the names are read, which happens without the
        // recorder's mutex.
        ThreadPool<int> pool("MyThreads", 3);
        pool.Start();
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(pool.Execute(&callback, i));
        }
        EXPECT_TRUE(pool.WaitUntilIdle(kLong));
    }
    EXPECT_EQ(recorder.names, (std::set<std::string>{"MyThreads_0", "MyThreads_1", "MyThreads_2"}));
}

TEST(ThreadPool, EachQueuedCallRunsOnceAndThePendingCountReturnsToZero)
{
    Counter counter;
    MethodCallbackArg<Counter, int> callback(&counter, &Counter::Add);
    ThreadPool<int> pool("Counting", 4);
    for (int i = 0; i < 10; ++i) {
        pool.Execute(&callback, 1); // queued before the start, run after it
    }
    pool.Start();
    for (int i = 0; i < 90; ++i) {
        pool.Execute(&callback, 1);
    }
    ASSERT_TRUE(pool.WaitUntilIdle(kLong));
    EXPECT_EQ(counter.calls.load(), 100);
    EXPECT_EQ(counter.total.load(), 100);
    EXPECT_EQ(pool.GetPendingCount(), 0u);
}

TEST(ThreadPool, ThrowingCallbackDoesNotEndItsThread)
{
    Counter counter;
    MethodCallbackArg<Counter, int> callback(&counter, &Counter::Add);
    // With a single thread, the second call can run only if that thread survived the exception of
    // the first.
    ThreadPool<int> pool("Single", 1);
    pool.Start();
    pool.Execute(&callback, -1);
    pool.Execute(&callback, 5);
    ASSERT_TRUE(pool.WaitUntilIdle(kLong));
    EXPECT_EQ(counter.total.load(), 5);
    EXPECT_EQ(counter.calls.load(), 1);
}

TEST(ThreadPool, FullQueueRefusesTheCallAndSaysSo)
{
    Counter counter;
    MethodCallbackArg<Counter, int> callback(&counter, &Counter::Add);
    // Never started, so no call leaves the queue and the pending count only grows.
    ThreadPool<int> pool("Unstarted", 2);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(pool.Execute(&callback, 1)) << i;
    }
    // The queue holds 3000 calls; the next one is refused and not counted as pending.
    EXPECT_FALSE(pool.Execute(&callback, 1));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(pool.GetPendingCount(), 3000u);
}

TEST(ThreadPool, PoolWithoutThreadsAndPoolDestroyedRightAfterStart)
{
    Counter counter;
    MethodCallbackArg<Counter, int> callback(&counter, &Counter::Add);
    {
        ThreadPool<int> empty("None", 0);
        empty.Start();
        empty.Execute(&callback, 1);
        // No thread takes the queued call, so the pool cannot become idle and the wait has to time
        // out. Destroying the pool must not run the call either, as the zero count at the end
        // shows.
        EXPECT_FALSE(empty.WaitUntilIdle(Elapse(50, Elapse::Milliseconds)));
    }
    // Each pool is destroyed while its threads may still be starting; the repeats vary the timing.
    for (int i = 0; i < 5; ++i) {
        ThreadPool<int> pool("Brief", 3);
        pool.Start();
    }
    EXPECT_EQ(counter.calls.load(), 0);
}

TEST(CallbackTasks, StartThreadRunsEachShape)
{
    g_ran.store(false);
    const boost::shared_ptr<Thread> plain = StartThread(boost::shared_ptr<Callback>(new GlobalCallback(&Mark)), Elapse(0));
    ASSERT_TRUE(plain->WaitFor(&kLong));
    EXPECT_TRUE(g_ran.load());
    EXPECT_EQ(plain->GetResult(), 0);
    // Only the first ten characters are compared, because the rest of the generated name is not
    // fixed.
    EXPECT_EQ(plain->GetName().compare(0, 10, "QorThread "), 0);

    const boost::shared_ptr<Thread> withResult =
        StartThread(boost::shared_ptr<CallbackRet<bool>>(new GlobalCallbackRet<bool>(&True)), Elapse(0));
    ASSERT_TRUE(withResult->WaitFor(&kLong));
    // The bool result is converted to the thread's int result, so true becomes 1.
    EXPECT_EQ(withResult->GetResult(), 1);

    // The callback's own argument comes before the final Elapse, which belongs to StartThread.
    const boost::shared_ptr<Thread> withArgument = StartThread(
        boost::shared_ptr<CallbackArg<Elapse>>(new GlobalCallbackArg<Elapse>(&TakeElapse)), Elapse(2, Elapse::Seconds),
        Elapse(0));
    ASSERT_TRUE(withArgument->WaitFor(&kLong));
    EXPECT_EQ(g_argument, Elapse(2, Elapse::Seconds));
    EXPECT_EQ(withArgument->GetResult(), 0);

    // The callback keeps a bare pointer to this counter, so the run must end before the counter
    // goes out of scope.
    Counter counter;
    const boost::shared_ptr<Thread> both = StartThread(
        boost::shared_ptr<CallbackRetArg<int, int>>(new MethodCallbackRetArg<Counter, int, int>(&counter, &Counter::Twice)),
        21, Elapse(0));
    ASSERT_TRUE(both->WaitFor(&kLong));
    EXPECT_EQ(both->GetResult(), 42);
}

TEST(CallbackTasks, ThrowingCallbackEndsItsThreadInError)
{
    Counter counter;
    const boost::shared_ptr<Thread> thread = StartThread(
        boost::shared_ptr<CallbackArg<int>>(new MethodCallbackArg<Counter, int>(&counter, &Counter::Add)), -1, Elapse(0));
    ASSERT_EQ(ThreadsTest::FinalExitCode(*thread), -1); // the run, its logging included, is over
    EXPECT_EQ(thread->GetState(), Thread::eTHREAD_ERROR);
    ASSERT_TRUE(thread->GetLastError());
    // The text of the runtime_error is not looked for: an exception of a foreign type is reported
    // as unknown. A substring search allows for further text around the message.
    EXPECT_NE(thread->GetLastError()->GetData(AlertInfo::sMESSAGE).find("unknown error thrown from Task Run()"),
              std::string::npos);
}
