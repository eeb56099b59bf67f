// TEST_QorThread.h - the self-test suite "Qor::Core::Thread Tests" of threads, tasks, locks, pools
// and process mutexes.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/TestSuite.h"

#include <atomic>

// Runs, in order: "Qor::Core::Thread Test" (ten threads on one mutex, then six producers and a
// consumer on a queue, about 35 s), "Deadlock test", "Lifetime Management Test", "Thread
// Notifications Test", "Thread Pool Test", "Thread Startup Test" (60 starts and stops), "Mutex Lock
// Test" (about 8 s), "Kill Thread Test" (100 kills) and "Named Cross Process Mutex Test", which runs
// the program UnitTestProcess, found beside the running program or on the PATH. The whole suite
// takes about 65 s and prints the general test's progress on standard output.
//
// A test that fails with threads of its own still running stops them before the failure leaves it.
// Its other waits are unbounded: the process that runs the suite bounds the run. The suite shares
// process-wide fixtures with its tasks: run one suite object at a time.
class QORCORE_API TEST_QorThread : public Qor::Core::TestSuite {
public:
    TEST_QorThread();
    ~TEST_QorThread() override;

protected:
    void TestQorThread();
    void DeadlockTest();
    void TestLifetimeManagement();
    void TestNotifications();
    void TestPool();
    void TestStartup();
    void TestTimedMutexLocks();
    void TestKillThread();
    void TestProcessMutex();

    // The contenders of the lock test, each run on a thread of its own.
    void DefaultLock();
    bool DefaultTryLock();
    void TimedLock(Qor::Core::Elapse timeout);
    bool TimedTryLock(Qor::Core::Elapse timeout);

    // Shared by the lock test and its one contender at a time.
    std::atomic<bool> m_bThreadBlocked;
    std::atomic<bool> m_bGotLock;
    std::atomic<bool> m_bEndThread;
    Qor::Core::Mutex m_Mutex;
};
