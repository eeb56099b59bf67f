// TEST_QorThreadTasks.h - the tasks, listener, state check, failure guard and fixtures of the
// thread self-test suite.
#pragma once

#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/MultiWait.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/Queue.h"
#include "Infrastructure/QorCore/Semaphore.h"
#include "Infrastructure/QorCore/Task.h"
#include "Infrastructure/QorCore/Thread.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Ten of these share one task and take g_LockTestMutex in turn; one that finds the critical
// section disturbed sets g_bLockFailed and ends.
class QORCORE_INTERNAL LockTask : public Qor::Core::Task {
public:
    int Run(Qor::Core::TaskDirective& directive) override;
};

// A producer: waits at the start gate, pushes its number on msgQueue while it holds fewer than
// 10 items until it is asked to stop, then waits at the end gate. Numbered from g_iNextSourceId.
class QORCORE_INTERNAL SourceTask : public Qor::Core::Task {
public:
    SourceTask();
    int Run(Qor::Core::TaskDirective& directive) override;

    int m_id;
    // Set once the start gate let it go.
    std::atomic<bool> m_bStarted;
};

// The consumer: takes items off msgQueue and counts them per producer until it is asked to stop
// and the queue releases its waiters.
class QORCORE_INTERNAL SinkTask : public Qor::Core::Task {
public:
    int Run(Qor::Core::TaskDirective& directive) override;
};

// Sets its thread's priority to normal, then polls the stop request every 100 ms.
class QORCORE_INTERNAL LoopingTask : public Qor::Core::Task {
public:
    explicit LoopingTask(Qor::Core::Thread* thread) : m_pThread(thread) {}
    int Run(Qor::Core::TaskDirective& directive) override;

private:
    Qor::Core::Thread* m_pThread;
};

class QORCORE_INTERNAL CompletionTask : public Qor::Core::Task {
public:
    int Run(Qor::Core::TaskDirective& directive) override;
};

// Raises a Test::Failure with sFAIL_MESSAGE on its thread.
class QORCORE_INTERNAL ErrorTask : public Qor::Core::Task {
public:
    int Run(Qor::Core::TaskDirective& directive) override;

    static const std::string sFAIL_MESSAGE;
};

// Blocks on its own condition until it is notified, then sleeps 250 ms at a time until its thread
// is asked to stop. IsBlocked is true from just before its wait (set under the condition's lock)
// until it returns.
class QORCORE_INTERNAL TaskToStop : public Qor::Core::Task {
public:
    TaskToStop();
    int Run(Qor::Core::TaskDirective& directive) override;
    bool IsBlocked() const { return m_bBlocked; }

    Qor::Core::Condition m_condition;

private:
    std::atomic<bool> m_bBlocked;
};

// Stops another thread from inside its own run: asks it to stop, notifies its TaskToStop (under
// the condition's lock) and waits without limit for it to end.
class QORCORE_INTERNAL TaskToWait : public Qor::Core::Task {
public:
    explicit TaskToWait(boost::shared_ptr<Qor::Core::Thread> threadToStop) : m_spThreadToStop(threadToStop) {}
    int Run(Qor::Core::TaskDirective& directive) override;

private:
    boost::shared_ptr<Qor::Core::Thread> m_spThreadToStop;
};

// Waits on sm_TaskRelease (m_bRunning is true while it holds the lock, so once the releaser holds
// the lock the task is a counted waiter), then sleeps 250 ms. Its destructor counts itself in
// sm_destroyedCount and signals sm_TaskDestroyed, both under that condition's lock.
class QORCORE_INTERNAL LifetimeTestTask : public Qor::Core::Task {
public:
    LifetimeTestTask() : m_bRunning(false) {}
    ~LifetimeTestTask() override;
    int Run(Qor::Core::TaskDirective& directive) override;

    std::atomic<bool> m_bRunning;

    static Qor::Core::Condition sm_TaskRelease;
    static Qor::Core::Condition sm_TaskDestroyed;
    static std::atomic<int> sm_destroyedCount;
};

// Keeps the last completion and the last error it was told of.
class QORCORE_INTERNAL TestThreadListener : public Qor::Core::Thread::Listener {
public:
    void ThreadComplete(boost::shared_ptr<Qor::Core::Thread> thread) override;
    void ThreadError(boost::shared_ptr<Qor::Core::Thread> thread, Qor::Core::Error& error) override;

    const std::string& GetCompletedThread() const { return m_completedThread; }
    const std::string& GetErrorThread() const { return m_errorThread; }
    const std::string& GetErrorMessage() const { return m_errorMessage; }

private:
    std::string m_completedThread;
    std::string m_errorThread;
    std::string m_errorMessage;
};

// "Idle     ", "Running  ", "Completed" or "Error    "; "" for any other value.
QORCORE_INTERNAL std::string ThreadStateName(Qor::Core::Thread::EState state);

// Raises a failure, "[i/count] Test Expected Thread State, ID:%6d " with the state's name (and
// "  Expected: " with the expected one when it differs), for the first of the threads whose state
// is not `expected` when read a second time. Prints nothing.
QORCORE_INTERNAL void CheckThreadState(Qor::Core::Thread::EState expected, boost::shared_ptr<Qor::Core::Thread> threads[],
                                       int count);

// Stops the threads a test started when a failure leaves the test before it disarmed the guard:
// asks each to stop (or kills it), then calls `release` (which opens what they may wait on) every
// 100 ms until every thread has ended or `limit` has passed, and names on standard error each one
// still running, which keeps its task alive through its own reference. Runs with cancellation
// disabled and lets nothing escape, so the failure goes on unchanged.
class QORCORE_INTERNAL TestThreadsGuard {
public:
    enum class Ending { eSTOP, eKILL };

    TestThreadsGuard(Ending ending, std::function<void()> release, const Qor::Core::Elapse& limit);
    ~TestThreadsGuard();
    TestThreadsGuard(const TestThreadsGuard&) = delete;
    TestThreadsGuard& operator=(const TestThreadsGuard&) = delete;

    // Arms the guard for this thread too; call before starting it.
    void Add(const boost::shared_ptr<Qor::Core::Thread>& thread);
    // The test returned normally: nothing more to do.
    void Disarm();

private:
    void StopEach();
    bool AllEnded() const;

    const Ending m_ending;
    const std::function<void()> m_release;
    const Qor::Core::Elapse m_limit;
    std::vector<boost::shared_ptr<Qor::Core::Thread>> m_threads;
    bool m_armed;
};

// The fixtures, built at load in this order (the fixtures tier) and destroyed at unload.
QORCORE_INTERNAL extern Qor::Core::Queue<int> msgQueue;
QORCORE_INTERNAL extern Qor::Core::MultiWait g_mwStartSources;
QORCORE_INTERNAL extern Qor::Core::MultiWait g_mwEndSources;
QORCORE_INTERNAL extern Qor::Core::Mutex g_LockTestMutex;
QORCORE_INTERNAL extern int g_iLockCount;
QORCORE_INTERNAL extern std::atomic<bool> g_bLockFailed;
QORCORE_INTERNAL extern int g_iSent[6];
QORCORE_INTERNAL extern int g_iReceived[6];
QORCORE_INTERNAL extern int g_iNextSourceId;
QORCORE_INTERNAL extern boost::weak_ptr<Qor::Core::Thread> g_wpLaunchedThread;
QORCORE_INTERNAL extern Qor::Core::Semaphore s_workStarted;
QORCORE_INTERNAL extern Qor::Core::Condition s_workCondition;
