// TEST_QorThread.cpp - the thread self-test suite: its tasks, fixtures, failure guard and tests.
// clang-format off: each check keeps the text of its step.
#include "Infrastructure/QorCore/TEST_QorThread.h"

#include "AutoTest/QorRand15.h"
#include "AutoTest/TEST_QorThreadTasks.h"
#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/Callback.h"
#include "Infrastructure/QorCore/CallbackTask.h"
#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/ProcessMutex.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Infrastructure/QorCore/ThreadPool.h"
#include "Infrastructure/QorCore/Time.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/LoadOrder.h"
#include "Platform/NamedMutex.h"
#include "Platform/ProcessInfo.h"
#include "Platform/ProcessRunner.h"
#include "Threads/MultiWaitProbe.h"

#include <boost/pointer_cast.hpp>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <unordered_set>

using Qor::Core::Condition;
using Qor::Core::Elapse;
using Qor::Core::Lock;
using Qor::Core::MultiWait;
using Qor::Core::QorRand15;
using Qor::Core::Task;
using Qor::Core::TaskDirective;
using Qor::Core::Thread;
using Qor::Core::Time;

namespace {

// The unbounded wait of the library's locks.
const Elapse& Forever()
{
    // Allocated once and not deleted, so the reference stays valid for threads and destructors
    // that still lock while static objects are being torn down. 0x7fffffff seconds is about 68
    // years.
    static const Elapse* const forever = new Elapse(0x7fffffff, Elapse::Seconds);
    return *forever;
}

std::string Formatted(const char* format, int value)
{
    // `format` must hold a single conversion for an int, as in "LockThread[%d]" with 3, which
    // gives "LockThread[3]".
    std::string text;
    return Qor::Core::FormatString(text, format, value);
}

// `span` from now, on the steady clock.
std::chrono::steady_clock::time_point SteadyDeadline(const Elapse& span)
{
    // Timer ticks are taken as units of 100 ns: a span of 30 s is 300,000,000 ticks and becomes
    // 30,000,000,000 ns. The steady clock keeps the limit true when the system time is changed
    // during a wait.
    return std::chrono::steady_clock::now() + std::chrono::nanoseconds(span.GetRawTimerTicks() * 100);
}

// Sleeps 0 to 500 ms, drawn as the suite was written for a 15-bit rand().
void RandomPause() { QorSleep(QorRand15() * 500 / 32767, Elapse::Milliseconds, false); }

} // namespace

// The fixtures, in the order of the suite's table.
Qor::Core::Queue<int> msgQueue QOR_INIT(FIXTURES)("", nullptr, 1000, 100, 3000);
// Gate at which the producers gather before their first push; the test opens it.
MultiWait g_mwStartSources QOR_INIT(FIXTURES);
// Gate that holds the producers after they were told to stop, so the test can still see them
// running.
MultiWait g_mwEndSources QOR_INIT(FIXTURES);
Qor::Core::Mutex g_LockTestMutex QOR_INIT(FIXTURES);
// Guarded by g_LockTestMutex; that no second thread changes it during a pass is exactly what
// LockTask checks.
int g_iLockCount = 0;
// Atomic because the test thread reads it without taking g_LockTestMutex.
std::atomic<bool> g_bLockFailed{false};
// Indexed by producer id, 0 to 5. Each slot is written by its own producer while the threads run,
// and compared after they have ended.
int g_iSent[6] = {};
// Indexed by the item popped, which is the id of the producer that pushed it. The sink is the one
// writer while the threads run.
int g_iReceived[6] = {};
// Must be 0 before a run creates its six SourceTasks: a higher start would give ids beyond the six
// slots of g_iSent and g_iReceived.
int g_iNextSourceId = 0;
const std::string ErrorTask::sFAIL_MESSAGE QOR_INIT(FIXTURES) = "Test Thread Fatal Error";
Condition LifetimeTestTask::sm_TaskRelease QOR_INIT(FIXTURES)(true);
Condition LifetimeTestTask::sm_TaskDestroyed QOR_INIT(FIXTURES)(true);
// Grows over the life of the process and is not reset, so a test compares it with a reading taken
// before its own launch.
std::atomic<int> LifetimeTestTask::sm_destroyedCount{0};
// Weak, so it does not keep the launched thread alive: expired() turns true once the last owner
// has let go.
boost::weak_ptr<Thread> g_wpLaunchedThread QOR_INIT(FIXTURES);
// Counts work items that have entered DoWork and recorded their thread id; the pool test takes one
// unit for each item it added.
Qor::Core::Semaphore s_workStarted QOR_INIT(FIXTURES)(0);
Condition s_workCondition QOR_INIT(FIXTURES)(true);

// Checks mutual exclusion by counting slowly to three under the mutex. If a second thread got in
// after the first had counted to 2 and set the count back to 1, the first would end at 2 instead
// of 3 and raise the failure flag.
int LockTask::Run(TaskDirective& directive)
{
    while (!directive.MustStop()) {
        // Taken anew in each pass and released at its end, so the ten threads that share this task
        // compete for it again and again.
        Lock lock(g_LockTestMutex, Forever());
        g_iLockCount = 1;
        QorSleep(50, Elapse::Milliseconds, false);
        ++g_iLockCount;
        QorSleep(50, Elapse::Milliseconds, false);
        ++g_iLockCount;
        QorSleep(50, Elapse::Milliseconds, false);
        if (g_iLockCount != 3) {
            g_bLockFailed = true;
            return 0;
        }
    }
    return 0;
}

// Ids follow the order of construction. The test creates sourceTasks[0] to [5] in turn, so task i
// gets id i, and its final comparison relies on that.
SourceTask::SourceTask() : m_id(g_iNextSourceId++), m_bStarted(false) {}

// Producer: waits at the start gate, keeps the queue topped up to about ten items, and after the
// stop request waits at the end gate before it returns.
int SourceTask::Run(TaskDirective& directive)
{
    m_bStarted = false;
    g_mwStartSources.wait(nullptr);
    // Set after the gate has let the task through, so a false value while the gate is shut shows
    // that the wait really blocks.
    m_bStarted = true;
    while (!directive.MustStop()) {
        // Checking the count and pushing are separate steps, so the queue can pass ten: if all six
        // producers see 9, each still pushes one and it reaches 15. The stop request is not looked
        // at in here, so a stopped producer leaves once it has seen ten items.
        while (msgQueue.GetCount() < 10) {
            RandomPause();
            // Counted before the push, so an item is in the sent total by the time the sink can
            // take it.
            ++g_iSent[m_id];
            msgQueue.Push(m_id);
        }
        // Six producers poll here: give the processor up each turn.
        QorSleep(0, Elapse::Milliseconds, false);
    }
    // Keeps a stopped producer in the running state until the test opens the gate; the test checks
    // both the state before and the one after.
    g_mwEndSources.wait(nullptr);
    return 0;
}

// Consumer: waits on the queue's semaphore, pops one item and credits it to the producer whose id
// it carries.
int SinkTask::Run(TaskDirective& directive)
{
    while (!directive.MustStop()) {
        msgQueue.GetSemaphore().Wait();
        msgQueue.RelayRelease();
        int item = 0;
        // A wake can come without an item, as when the test switches the release mode on over an
        // empty queue. Pop then returns false, and the loop goes back to look for the stop
        // request.
        if (msgQueue.Pop(item)) {
            ++g_iReceived[item];
            RandomPause();
        }
    }
    return 0;
}

int LoopingTask::Run(TaskDirective& directive)
{
    // The task sets its own thread's priority from inside, on top of the one the startup test
    // chose just before the start.
    m_pThread->SetPriority(Thread::ePRIORITY_NORMAL);
    while (!directive.MustStop()) {
        QorSleep(100, Elapse::Milliseconds, false);
    }
    return 0;
}

int CompletionTask::Run(TaskDirective&) { return 0; }

int ErrorTask::Run(TaskDirective&)
{
    // Ends the run through an error instead of a return. The notification test expects this same
    // text to reach the listener's ThreadError.
    Qor::Core::RaiseTestFailure(QOR_CODE_CONTEXT(), sFAIL_MESSAGE);
    return 0;
}

TaskToStop::TaskToStop() : m_condition(true), m_bBlocked(false) {}

// Blocks once on its condition, then polls for the stop request. While it is blocked it cannot see
// a stop, so whoever stops it must also notify the condition.
int TaskToStop::Run(TaskDirective& directive)
{
    bool firstPass = true;
    while (!directive.MustStop()) {
        if (firstPass) {
            firstPass = false;
            Lock lock(m_condition, Forever());
            // Set under the lock right before the wait, so that whoever sees it and then takes the
            // lock finds the task waiting.
            m_bBlocked = true;
            m_condition.Wait();
        }
        // Runs after the lock's scope has closed. The pause also keeps the thread alive for a
        // while after the notification, so the one that stopped it has something to wait for.
        QorSleep(250, Elapse::Milliseconds, false);
    }
    // Cleared when the loop has ended, not when the wait returns: false after a run means that the
    // task saw its stop request.
    m_bBlocked = false;
    return 0;
}

// Stops another thread from within a thread and waits for its end, the sequence the deadlock test
// is about. The stop is requested before the notification, so the woken task finds the request at
// its next look.
int TaskToWait::Run(TaskDirective&)
{
    QOR_ASSERT(m_spThreadToStop);
    TEST_CHECK(m_spThreadToStop->HasBegun() && m_spThreadToStop->IsRunning());
    m_spThreadToStop->Stop(Elapse(0));
    // The thread must have been started with a TaskToStop: for another task type the cast yields
    // null, and the pointer is used right below.
    const boost::shared_ptr<TaskToStop> task = boost::dynamic_pointer_cast<TaskToStop>(m_spThreadToStop->GetTask());
    {
        // The scope ends before the wait for the thread's end. Were the lock still held there, the
        // woken task could not take it back to leave its own wait, and both threads would stand
        // still.
        Lock lock(task->m_condition, Forever());
        task->m_condition.Notify();
    }
    m_spThreadToStop->WaitForState(Thread::eTHREAD_NOT_RUNNING);
    return 0;
}

// Runs on whichever thread drops the last reference, which can be the launched thread itself.
// Exceptions are swallowed because one that left a destructor would end the process.
LifetimeTestTask::~LifetimeTestTask()
{
    const Qor::Platform::CancellationDisabled uncancellable;
    Qor::Platform::CallSwallowing([] {
        Lock lock(sm_TaskDestroyed, Forever());
        // Raised under the same lock as the signal, so a waiter that has just read the old count
        // under that lock is already waiting when the signal comes.
        ++sm_destroyedCount;
        sm_TaskDestroyed.Signal();
    });
}

// Holds the lock of sm_TaskRelease except while it waits. Whoever sees m_bRunning and then obtains
// that lock therefore knows that the task is inside Wait.
int LifetimeTestTask::Run(TaskDirective&)
{
    Lock lock(sm_TaskRelease, Forever());
    m_bRunning = true;
    sm_TaskRelease.Wait();
    // Keeps the task running a little past its release, so the thread outlives the signal and its
    // end has to be waited for.
    QorSleep(250, Elapse::Milliseconds, false);
    m_bRunning = false;
    return 0;
}

// The name is kept rather than the pointer, so the listener does not extend the thread's life.
void TestThreadListener::ThreadComplete(boost::shared_ptr<Thread> thread) { m_completedThread = thread->GetName(); }

void TestThreadListener::ThreadError(boost::shared_ptr<Thread> thread, Qor::Core::Error& error)
{
    m_errorThread = thread->GetName();
    m_errorMessage = error.what();
}

// The names are padded to nine characters, the length of "Completed", so the text after them lines
// up.
std::string ThreadStateName(Thread::EState state)
{
    switch (state) {
    case Thread::eTHREAD_IDLE:
        return "Idle     ";
    case Thread::eTHREAD_RUNNING:
        return "Running  ";
    case Thread::eTHREAD_COMPLETED:
        return "Completed";
    case Thread::eTHREAD_ERROR:
        return "Error    ";
    // Values without a name of their own, such as eTHREAD_NOT_RUNNING, give an empty text.
    default:
        return "";
    }
}

// Checks `count` threads from the start of the array; a single one is checked by passing its
// address and 1. The text starts with a one-based position, as in "[1/7]" for the first of seven.
void CheckThreadState(Thread::EState expected, boost::shared_ptr<Thread> threads[], int count)
{
    for (int i = 0; i < count; ++i) {
        const Thread::EState state = threads[i]->GetState();
        std::string text;
        Qor::Core::FormatString(text, "[%d/%d] Test Expected Thread State, ID:%6d ", i + 1, count,
                                static_cast<int>(threads[i]->GetThreadID()));
        text += ThreadStateName(state);
        if (state != expected) {
            text += "  Expected: " + ThreadStateName(expected);
        }
        // The state is read again for the verdict, so a thread that reached the expected state
        // while the text was being built passes. The text shows the first reading.
        if (threads[i]->GetState() != expected) {
            TEST_CHECK(false, text);
        }
    }
}

// Starts unarmed: a guard to which no thread was added does nothing when it goes.
TestThreadsGuard::TestThreadsGuard(Ending ending, std::function<void()> release, const Elapse& limit)
    : m_ending(ending), m_release(std::move(release)), m_limit(limit), m_armed(false)
{
}

// Cleans up when a test leaves before Disarm, for instance by an exception. It asks the threads to
// end, then waits up to the limit for them, so that they do not run on into the next test.
TestThreadsGuard::~TestThreadsGuard()
{
    if (!m_armed) {
        return;
    }
    const Qor::Platform::CancellationDisabled uncancellable;
    StopEach();
    const auto end = SteadyDeadline(m_limit);
    // The release is repeated about every 100 ms, because a thread may arrive at a gate, or clear
    // a flag, after an earlier call. At the limit the guard gives up instead of hanging the suite.
    while (!AllEnded() && std::chrono::steady_clock::now() < end) {
        // May be empty: tests whose threads have nothing to be released from pass nullptr.
        if (m_release) {
            Qor::Platform::CallSwallowing(m_release);
        }
        QorSleep(100, Elapse::Milliseconds, false);
    }
    for (const boost::shared_ptr<Thread>& thread : m_threads) {
        if (thread->IsAlive()) {
            std::cerr << "Thread " << thread->GetName() << " still runs after the failed test\n";
        }
    }
}

// Adding arms the guard again, also after Disarm, and for the threads listed earlier too. Where a
// test starts the thread itself, it adds it before Start, so that a failing start is covered.
void TestThreadsGuard::Add(const boost::shared_ptr<Thread>& thread)
{
    m_threads.push_back(thread);
    m_armed = true;
}

// Belongs after a test's last check: a failure after it would leave the threads without the guard.
void TestThreadsGuard::Disarm() { m_armed = false; }

void TestThreadsGuard::StopEach()
{
    for (const boost::shared_ptr<Thread>& thread : m_threads) {
        // Each call is wrapped on its own, so an exception from one thread does not keep the
        // others from being stopped.
        Qor::Platform::CallSwallowing([this, &thread] {
            // Kill is for threads that do not look for a stop request, such as one running
            // SleepForever.
            if (m_ending == Ending::eKILL) {
                thread->Kill(Elapse(5));
            } else {
                thread->Stop(Elapse(0));
            }
        });
    }
}

bool TestThreadsGuard::AllEnded() const
{
    for (const boost::shared_ptr<Thread>& thread : m_threads) {
        if (thread->IsAlive()) {
            return false;
        }
    }
    return true;
}

namespace {

// The one task of the lifetime test's launches: `p_spTask` started on `p_spThread` (new ones when
// empty), held afterwards only by the caller and the running thread.
void LaunchLifetimeTestThread(boost::shared_ptr<Task> p_spTask, boost::shared_ptr<Thread> p_spThread)
{
    if (!p_spTask) {
        p_spTask.reset(new LifetimeTestTask);
    }
    if (!p_spThread) {
        p_spThread = Thread::Create("");
    }
    QOR_ASSERT(p_spTask);
    QOR_ASSERT(p_spThread);
    // Stored before the start, while the local pointer still keeps the thread alive. Once this
    // function returns, the weak pointer tells whether anyone else does.
    g_wpLaunchedThread = p_spThread;
    TEST_CHECK(!g_wpLaunchedThread.expired());
    p_spThread->Start(p_spTask, Elapse(0));
    p_spThread->WaitForState(Thread::eTHREAD_RUNNING);
    QorSleep(100, Elapse::Milliseconds, false);
    // The 100 ms are no promise on a loaded machine: wait until the task holds its lock, so that
    // the release, signalled under that lock, finds it waiting.
    const LifetimeTestTask& task = dynamic_cast<const LifetimeTestTask&>(*p_spTask);
    for (int waited = 0; !task.m_bRunning && waited < 10000; ++waited) {
        QorSleep(1, Elapse::Milliseconds, false);
    }
}

// Signals the task waiting on the release, under the condition's lock.
void ReleaseLifetimeTestTask()
{
    // While the task runs up to its wait it holds this lock, so obtaining it after m_bRunning was
    // seen means that the signal will find the task waiting.
    Lock lock(LifetimeTestTask::sm_TaskRelease, Forever());
    LifetimeTestTask::sm_TaskRelease.Signal();
}

// Waits, with the destroyed-lock held, until more than `before` tasks were destroyed or `limit`
// passed; whether they were.
bool WaitForTaskDestroyed(int before, const Elapse& limit) QOR_REQUIRES(LifetimeTestTask::sm_TaskDestroyed)
{
    const auto end = SteadyDeadline(limit);
    // Tests the count before the first wait, so a task that was destroyed before the caller took
    // the lock is noticed as well. With `before` at 3, the loop ends when the count reaches 4.
    while (LifetimeTestTask::sm_destroyedCount.load() <= before) {
        // Worked out anew after each wake, so early wakes do not stretch the limit. The cast cuts
        // off fractions: with 0.9 ms left it gives 0, and the function returns false.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        LifetimeTestTask::sm_TaskDestroyed.TimedWait(Elapse(static_cast<Qor::Core::int64>(left.count()), Elapse::Milliseconds));
    }
    return true;
}

// Waits, at most 30 s, until the gate counts `waiters` waiters: a producer that arrives after the
// gate opened would wait there for ever.
void WaitForGateWaiters(const MultiWait& gate, std::uint32_t waiters)
{
    for (int waited = 0; Qor::Core::MultiWaitCountedWaiters(gate) < waiters && waited < 3000; ++waited) {
        QorSleep(10, Elapse::Milliseconds, false);
    }
}

// Switches the queue's release mode off and takes away what an earlier run left: items and units.
void ResetMessageQueue()
{
    // A completed run of the thread test leaves the mode switched on, so a repeated run has to
    // switch it off before its sink starts.
    msgQueue.SetReleaseWaiters(false);
    int item = 0;
    while (msgQueue.Pop(item)) {
    }
    // TryWait does not block, so this ends when no unit is left. A leftover unit would wake the
    // sink without an item to pop.
    while (msgQueue.GetSemaphore().TryWait()) {
    }
}

void PrintQueueCount(int number)
{
    std::string line;
    std::cout << Qor::Core::FormatString(line, "[%3d] msgQueue.GetCount() is: %4d\n", number, static_cast<int>(msgQueue.GetCount()));
}

// Has no exit and does not look for a stop request, so the kill test can end it by Kill alone.
void SleepForever()
{
    for (;;) {
        QorSleep(100, Elapse::Milliseconds, false);
    }
}

int RunTestProcess(const std::string& commandLine) { return Qor::Platform::RunCommandLine(commandLine); }

// Removes the platform object of the named process mutex when it goes. Once the test's child has
// ended, no other process uses a name made of this process's id.
class RemoveNamedMutex {
public:
    // Uses the "Global\" prefix, under which Windows keeps names shared by all sessions.
    explicit RemoveNamedMutex(std::string name) : m_kernelName("Global\\" + std::move(name)) {}
    ~RemoveNamedMutex() { Qor::Platform::NamedMutex::Remove(m_kernelName); }
    RemoveNamedMutex(const RemoveNamedMutex&) = delete;
    RemoveNamedMutex& operator=(const RemoveNamedMutex&) = delete;

private:
    const std::string m_kernelName;
};

} // namespace

// The pool test's object: three pool threads run its work items. The pool is declared last, so it
// is destroyed first: its destructor waits for items still inside DoWork while the callback, the
// mutex and the stop flag they use still exist.
class TestClass {
public:
    // Empty: the test counts items and the threads that run them, and needs no data in the items.
    struct MyStruct {};
    typedef boost::shared_ptr<MyStruct> Item;

    TestClass();
    void AddWork();
    void DoWork(Item item);

    // Holds a plain pointer to this object, and the pool is handed the callback as a plain pointer
    // too. Both must outlive the work items.
    boost::shared_ptr<Qor::Core::MethodCallbackArg<TestClass, Item>> m_callback;
    Qor::Core::Mutex m_mutex;
    // Ids of the threads that have entered DoWork since the set was last cleared; the workers
    // insert under m_mutex.
    std::unordered_set<std::uint32_t> m_threads;
    // Written and read under s_workCondition's lock.
    bool m_bStop;
    Qor::Core::ThreadPool<Item> m_pool;
};

TestClass::TestClass() : m_bStop(false), m_pool("MyThreads", 3)
{
    // Must exist before AddWork is called, since each item is queued with this one callback.
    m_callback.reset(new Qor::Core::MethodCallbackArg<TestClass, Item>(this, &TestClass::DoWork));
    m_pool.Start();
}

void TestClass::AddWork() { m_pool.Execute(m_callback.get(), Item(new MyStruct)); }

// Records the thread's id, reports the start, then blocks until the stop flag is set. As a blocked
// item keeps its thread busy, three items occupy three different threads and a fourth has to stay
// queued.
void TestClass::DoWork(Item)
{
    const std::uint32_t id = Thread::GetCurrentId();
    {
        // Released before the condition's lock is taken. The test takes the two nested, this mutex
        // first; holding them in the opposite order here could deadlock with it.
        Lock lock(m_mutex, Forever());
        m_threads.insert(id);
    }
    Lock lock(s_workCondition, Forever());
    // Posted after the id was inserted, so a test that has taken the unit finds the id in the set.
    // It is also posted with the condition's lock held: the test can set the stop flag only after
    // this worker has given the lock up by waiting.
    s_workStarted.Post(1);
    while (!m_bStop) {
        // Without a signal the item ends after about 5 s, so a failed test does not leave the
        // pool's destructor waiting for ever.
        if (!s_workCondition.TimedWait(Elapse(5, Elapse::Seconds))) {
            break;
        }
    }
}

TEST_QorThread::TEST_QorThread()
    : TestSuite("Qor::Core::Thread Tests"), m_bThreadBlocked(false), m_bGotLock(false), m_bEndThread(false)
{
    typedef Qor::Core::TestMethod<TEST_QorThread> Method;
    // The pointer does not own the suite: the deleter leaves the object alone, so dropping the
    // tests' copies does not delete it.
    const boost::shared_ptr<TEST_QorThread> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("Qor::Core::Thread Test", &TEST_QorThread::TestQorThread, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Deadlock test", &TEST_QorThread::DeadlockTest, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Lifetime Management Test", &TEST_QorThread::TestLifetimeManagement, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Thread Notifications Test", &TEST_QorThread::TestNotifications, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Thread Pool Test", &TEST_QorThread::TestPool, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Thread Startup Test", &TEST_QorThread::TestStartup, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Mutex Lock Test", &TEST_QorThread::TestTimedMutexLocks, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Kill Thread Test", &TEST_QorThread::TestKillThread, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Named Cross Process Mutex Test", &TEST_QorThread::TestProcessMutex, self)));
}

TEST_QorThread::~TEST_QorThread() = default;

void TEST_QorThread::TestQorThread()
{
    for (int i = 0; i < 6; ++i) {
        g_iReceived[i] = 0;
        g_iSent[i] = 0;
    }
    // Has to come before the SourceTasks are created further down, as their constructor takes its
    // id from here.
    g_iNextSourceId = 0;
    ResetMessageQueue();
    // A blocked producer or sink cannot see its stop request, so the release opens both gates and
    // switches the queue's release mode on.
    TestThreadsGuard guard(TestThreadsGuard::Ending::eSTOP, [] {
        g_mwStartSources.releaseWaiters();
        g_mwEndSources.releaseWaiters();
        msgQueue.SetReleaseWaiters(true);
    }, Elapse(30, Elapse::Seconds));

    // One task object serves ten threads; this works because LockTask::Run keeps its state in the
    // mutex-guarded globals.
    const boost::shared_ptr<Task> lockTask(new LockTask);
    boost::shared_ptr<Thread> lockThreads[10];
    for (int i = 0; i < 10; ++i) {
        lockThreads[i] = Thread::Create("");
        lockThreads[i]->SetName(Formatted("LockThread[%d]", i));
        guard.Add(lockThreads[i]);
        lockThreads[i]->Start(lockTask, Elapse(0));
    }
    // A pass holds the mutex for at least 150 ms, so 10 s allow about 66 passes, shared by ten
    // threads.
    QorSleep(10, Elapse::Seconds, false);
    // The stop goes to all ten before the first wait, so they wind down together rather than one
    // after another.
    for (const boost::shared_ptr<Thread>& thread : lockThreads) {
        thread->Stop(Elapse(0));
    }
    for (const boost::shared_ptr<Thread>& thread : lockThreads) {
        thread->WaitForState(Thread::eTHREAD_NOT_RUNNING);
    }
    TEST_CHECK(!g_bLockFailed, "Lock Test");

    boost::shared_ptr<SourceTask> sourceTasks[6];
    for (boost::shared_ptr<SourceTask>& task : sourceTasks) {
        task.reset(new SourceTask);
    }
    const boost::shared_ptr<SinkTask> sinkTask(new SinkTask);
    // Slots 0 to 5 are the producers, in the order of their ids, and slot 6 is the sink. The
    // checks that pass a count of 6 leave the sink out for this reason.
    boost::shared_ptr<Thread> testThreads[7];
    for (boost::shared_ptr<Thread>& thread : testThreads) {
        thread = Thread::Create("");
    }
    CheckThreadState(Thread::eTHREAD_IDLE, testThreads, 7);
    testThreads[6]->SetName("SinkThread");
    guard.Add(testThreads[6]);
    testThreads[6]->Start(sinkTask, Elapse(0));
    TEST_CHECK(testThreads[6]->GetName() == "SinkThread", "SetName/GetName test");
    for (int i = 0; i < 6; ++i) {
        testThreads[i]->SetName(Formatted("SourceThread[%d]", i));
        guard.Add(testThreads[i]);
        testThreads[i]->Start(sourceTasks[i], Elapse(0));
    }
    QorSleep(5, Elapse::Seconds, false);
    WaitForGateWaiters(g_mwStartSources, 6);
    for (const boost::shared_ptr<SourceTask>& task : sourceTasks) {
        // The producers are at the gate by now, so a flag already set would mean that the gate had
        // let one through while shut.
        TEST_CHECK(!task->m_bStarted, "Start multiwait test");
    }
    g_mwStartSources.releaseWaiters();
    CheckThreadState(Thread::eTHREAD_RUNNING, testThreads, 7);
    TEST_CHECK(testThreads[0]->HasBegun(), "Test HasBegun()");

    std::cout << "*** Qor::Core::Thread test waiting while sources run ***\n";
    QorSleep(5, Elapse::Seconds, false);
    std::cout << "*** Waiting for WaitFor() to time out ***\n";
    Elapse timeout(2, Elapse::Seconds);
    // Must time out: the producer has not been asked to stop and is still running.
    TEST_CHECK(!testThreads[0]->WaitFor(&timeout), "Test WaitFor() timeout (2 seconds)");
    std::cout << "*** Waiting for WaitForAll() to time out ***\n";
    timeout = Elapse(1500, Elapse::Milliseconds);
    Thread::WaitForAll(testThreads, 7, &timeout);
    std::cout << "*** Killing sources ***\n";
    for (int i = 0; i < 6; ++i) {
        testThreads[i]->Stop(Elapse(0));
    }
    timeout = Elapse(2, Elapse::Seconds);
    // The producers are held at the end gate and the sink has not been stopped, so this wait runs
    // into its limit. The check below then shows that a stop request alone does not end a producer
    // at the gate.
    Thread::WaitForAll(testThreads, 7, &timeout);
    CheckThreadState(Thread::eTHREAD_RUNNING, testThreads, 6);
    WaitForGateWaiters(g_mwEndSources, 6);
    g_mwEndSources.releaseWaiters();
    timeout = Elapse(2, Elapse::Seconds);
    Thread::WaitForAll(testThreads, 7, &timeout);
    CheckThreadState(Thread::eTHREAD_COMPLETED, testThreads, 6);
    TEST_CHECK(testThreads[0]->HasCompleted(), "Test HasCompleted()");

    std::cout << "*** Qor::Core::Thread test waiting for sink to finish ***\n";
    timeout = Elapse(100, Elapse::Milliseconds);
    // Allows 99 pauses of 100 ms, about 9.9 s; the hundredth turn fails the test. That is enough
    // for the sink: at most 15 items with a pause of up to 500 ms each take 7.5 s.
    int number = 100;
    PrintQueueCount(number);
    while (msgQueue.GetCount() != 0) {
        if (--number == 0) {
            TEST_CHECK(false, "Waiting for the queue to empty\n");
        }
        PrintQueueCount(number);
        QorSleep(timeout, false);
    }
    std::cout << "*** Killing sink thread ***\n";
    // The stop comes before the release mode, so that the sink, woken without an item, finds the
    // request and leaves its loop.
    testThreads[6]->Stop(Elapse(0));
    msgQueue.SetReleaseWaiters(true);
    std::cout << "*** Waiting for the sink thread to go away ***\n";
    // An empty queue is not enough for the comparison below: the sink pops an item first and
    // counts it afterwards, so the totals are final once its thread has ended.
    testThreads[6]->WaitForState(Thread::eTHREAD_NOT_RUNNING);
    CheckThreadState(Thread::eTHREAD_COMPLETED, &testThreads[6], 1);
    for (int i = 0; i < 6; ++i) {
        const int id = static_cast<int>(testThreads[i]->GetThreadID());
        TEST_CHECK(g_iSent[i] == g_iReceived[i], Formatted("Test all messages received for thread %d", id));
        TEST_CHECK(g_iSent[i] > 0, Formatted("Test thread %d got a chance to eneuque some", id));
    }
    guard.Disarm();
}

void TEST_QorThread::DeadlockTest()
{
    const boost::shared_ptr<TaskToStop> spTaskToStop(new TaskToStop);
    const boost::shared_ptr<Thread> spThreadToStop = Thread::Create("");
    spThreadToStop->Start(spTaskToStop, Elapse(0));
    // The waiting thread checks at once that this one runs, and its notification must find the task
    // waiting: both hold once the task says it is blocked.
    for (int waited = 0; !spTaskToStop->IsBlocked() && waited < 500; ++waited) {
        QorSleep(10, Elapse::Milliseconds, false);
    }
    const boost::shared_ptr<Task> waitingTask(new TaskToWait(spThreadToStop));
    const boost::shared_ptr<Thread> spThreadToWait = Thread::Create("");
    spThreadToWait->Start(waitingTask, Elapse(1, Elapse::Seconds));
    // In the good case this takes little more than the 250 ms pause in TaskToStop. On a timeout,
    // the checks inside tell a deadlock, where the task still says it is blocked, from a mere
    // delay.
    if (!spThreadToWait->TimedWaitForState(Thread::eTHREAD_NOT_RUNNING, Elapse(5, Elapse::Seconds))) {
        TEST_CHECK(spThreadToWait->IsState(Thread::eTHREAD_RUNNING));
        TEST_CHECK(spThreadToStop->IsState(Thread::eTHREAD_RUNNING));
        if (spTaskToStop->IsBlocked()) {
            TEST_CHECK(false, "Threads are deadlocked on shutdown with wait");
        }
        TEST_CHECK(false, "test timeout");
    }
    TEST_CHECK(spThreadToStop->IsState(Thread::eTHREAD_NOT_RUNNING));
    TEST_CHECK(!spTaskToStop->IsBlocked());
}

void TEST_QorThread::TestLifetimeManagement()
{
    // Read before the launch, so that tasks destroyed in an earlier run do not count.
    const int destroyedBefore = LifetimeTestTask::sm_destroyedCount.load();
    // First case: the caller keeps neither object, so after the launch the running thread is the
    // sole owner, and both must vanish when the task ends.
    LaunchLifetimeTestThread(boost::shared_ptr<Task>(), boost::shared_ptr<Thread>());
    ReleaseLifetimeTestTask();
    Lock destroyedLock(LifetimeTestTask::sm_TaskDestroyed, Forever());
    TEST_CHECK(WaitForTaskDestroyed(destroyedBefore, Elapse(50, Elapse::Seconds)), "LifetimeTestTask::sm_TaskDestroyed.TimedWait( Elapse( 50, Elapse::Seconds ) )");
    // The signal comes from the task's destructor, and the thread object may go slightly later;
    // the pause gives it time.
    QorSleep(250, Elapse::Milliseconds, false);
    TEST_CHECK(g_wpLaunchedThread.expired());

    // Second case: the caller keeps the task. The thread must still vanish, and the task must
    // survive it.
    const boost::shared_ptr<LifetimeTestTask> spTask(new LifetimeTestTask);
    LaunchLifetimeTestThread(spTask, boost::shared_ptr<Thread>());
    ReleaseLifetimeTestTask();
    while (spTask->m_bRunning) {
    }
    QorSleep(250, Elapse::Milliseconds, false);
    TEST_CHECK(g_wpLaunchedThread.expired());
    TEST_CHECK(spTask);

    // Third case: the caller keeps both, and the task object is run a second time on a new thread.
    // Neither may vanish, so the weak pointer must still be valid at the end.
    const boost::shared_ptr<Thread> spThread = Thread::Create("");
    LaunchLifetimeTestThread(spTask, spThread);
    ReleaseLifetimeTestTask();
    TEST_CHECK(spThread->TimedWaitForState( Thread::eTHREAD_NOT_RUNNING, Elapse( 5, Elapse::Seconds ) ));
    TEST_CHECK(spTask);
    TEST_CHECK(spThread);
    TEST_CHECK(!g_wpLaunchedThread.expired());
}

void TEST_QorThread::TestNotifications()
{
    const boost::shared_ptr<Task> completionTask(new CompletionTask);
    const boost::shared_ptr<Task> errorTask(new ErrorTask);
    const boost::shared_ptr<Thread> completionThread = Thread::Create("Completion Thread");
    const boost::shared_ptr<Thread> errorThread = Thread::Create("Error Thread");
    TestThreadListener listener;
    TEST_CHECK(listener.GetCompletedThread().empty());
    TEST_CHECK(listener.GetErrorThread().empty());
    TEST_CHECK(listener.GetErrorMessage().empty());
    // Added before the start, since the task returns at once and its completion could otherwise be
    // missed.
    completionThread->AddListener(listener);
    completionThread->Start(completionTask, Elapse(2, Elapse::Seconds));
    completionThread->WaitForState(Thread::eTHREAD_NOT_RUNNING);
    TEST_CHECK(listener.GetCompletedThread() == "Completion Thread");
    TEST_CHECK(listener.GetErrorThread().empty());
    TEST_CHECK(listener.GetErrorMessage().empty());
    errorThread->AddListener(listener);
    errorThread->Start(errorTask, Elapse(2, Elapse::Seconds));
    errorThread->WaitForState(Thread::eTHREAD_NOT_RUNNING);
    // Still the first thread's name: a thread that ends in an error must not be reported as
    // completed too.
    TEST_CHECK(listener.GetCompletedThread() == "Completion Thread");
    TEST_CHECK(listener.GetErrorThread() == "Error Thread");
    TEST_CHECK(listener.GetErrorMessage() == ErrorTask::sFAIL_MESSAGE);
}

void TEST_QorThread::TestPool()
{
    TestClass myClass;
    for (int i = 0; i < 4; ++i) {
        myClass.AddWork();
    }
    // Three units for four items: the fourth cannot start while the three threads are blocked in
    // theirs.
    for (int i = 0; i < 3; ++i) {
        s_workStarted.Wait();
    }
    TEST_CHECK(myClass.m_threads.size () == 3);
    std::unordered_set<std::uint32_t> threads;
    {
        Lock threadsLock(myClass.m_mutex, Forever());
        threads = myClass.m_threads;
        // Cleared before the stop flag is set, so the set can afterwards hold just the id of the
        // thread that runs the fourth item.
        myClass.m_threads.clear();
        Lock conditionLock(s_workCondition, Forever());
        myClass.m_bStop = true;
        s_workCondition.Signal();
        conditionLock.Release();
        threadsLock.Release();
    }
    // Takes the unit of the fourth item, which finds the stop flag set and returns without
    // waiting. Four posts and four waits leave the semaphore at zero for a repeated run.
    s_workStarted.Wait();
    TEST_CHECK(myClass.m_threads.size() == 1);
    // The fourth item must have run on one of the first three threads: the pool reuses its threads
    // and starts no new one.
    TEST_CHECK(threads.find (*myClass.m_threads.begin()) != threads.end());
}

void TEST_QorThread::TestStartup()
{
    const boost::shared_ptr<Thread> spThread = Thread::Create("Test Thread Startup");
    // The task gets a plain pointer, because a shared one would tie thread and task into a cycle
    // of owners. The thread therefore has to outlive the task's run.
    const boost::shared_ptr<Task> spTask(new LoopingTask(spThread.get()));
    TestThreadsGuard guard(TestThreadsGuard::Ending::eSTOP, nullptr, Elapse(5, Elapse::Seconds));
    guard.Add(spThread);
    for (const Thread::EPriority priority : {Thread::EPriority(7), Thread::EPriority(3)}) {
        // The same thread and task are started and stopped in each pass, so this also tests that a
        // stopped thread can be started again.
        for (int pass = 0; pass < 20; ++pass) {
            spThread->SetPriority(priority);
            TEST_CHECK(spThread->Start( spTask ));
            TEST_CHECK(!spThread->IsState( Thread::eTHREAD_ERROR ));
            TEST_CHECK(spThread->TimedWaitForState( Thread::eTHREAD_RUNNING, Elapse(2) ));
            TEST_CHECK(spThread->Stop( Elapse(5) ));
        }
    }
    // Here Start is given a timeout, and the thread must already be running when it returns. The
    // passes above start without one and wait for the state separately.
    for (int pass = 0; pass < 20; ++pass) {
        spThread->SetPriority(Thread::EPriority(3));
        TEST_CHECK(spThread->Start( spTask, Elapse(5) ));
        TEST_CHECK(spThread->IsState( Thread::eTHREAD_RUNNING ));
        TEST_CHECK(spThread->Stop( Elapse(5) ));
    }
    guard.Disarm();
}

void TEST_QorThread::TestKillThread()
{
    for (int pass = 0; pass < 100; ++pass) {
        const boost::shared_ptr<Qor::Core::Callback> callback(new Qor::Core::GlobalCallback(&SleepForever));
        // A new guard for each pass, of the killing kind because SleepForever ignores a stop.
        TestThreadsGuard guard(TestThreadsGuard::Ending::eKILL, nullptr, Elapse(5, Elapse::Seconds));
        const boost::shared_ptr<Thread> spThread = Qor::Core::StartThread(callback, Elapse(1, Elapse::Seconds));
        TEST_CHECK(spThread);
        guard.Add(spThread);
        spThread->Kill(Elapse(5, Elapse::Seconds));
        TEST_CHECK(!spThread->IsRunning());
        // A killed thread counts as ended by an error, not as completed.
        TEST_CHECK(spThread->IsState( Thread::eTHREAD_ERROR ));
        guard.Disarm();
    }
}

// The test takes its recursive mutex again and re-targets its lock, which the analysis cannot follow.
void TEST_QorThread::TestTimedMutexLocks() QOR_NO_THREAD_SAFETY_ANALYSIS
{
    // Declared before holdingLock, so on a failure the lock is released first and a thread blocked
    // on m_Mutex can go on while the guard waits. The release is repeated because DefaultLock
    // clears m_bEndThread when it starts.
    TestThreadsGuard guard(TestThreadsGuard::Ending::eSTOP, [this] { m_bEndThread = true; }, Elapse(10, Elapse::Seconds));
    Lock holdingLock(m_Mutex, Forever());
    {
        // A second hold by the same thread must succeed at once; with a mutex that is not
        // recursive the test would stop here.
        Lock again(m_Mutex, Forever());
    }
    TEST_CHECK(m_Mutex.TryLock());
    // Gives back the hold that TryLock took. Only holdingLock's own hold may remain, or its
    // release further down would not free the mutex for the other thread.
    m_Mutex.Unlock();
    const Elapse lockTimeout(1, Elapse::Seconds);
    const Elapse startTimeout(1, Elapse::Seconds);
    Elapse threadTimeout(5, Elapse::Seconds);

    const boost::shared_ptr<Qor::Core::CallbackRet<bool>> defaultTryLock(
        new Qor::Core::MethodCallbackRet<TEST_QorThread, bool>(this, &TEST_QorThread::DefaultTryLock));
    boost::shared_ptr<Thread> spThread = Qor::Core::StartThread(defaultTryLock, startTimeout);
    guard.Add(spThread);
    TEST_CHECK(spThread->WaitFor( &threadTimeout ));
    // The callback's bool arrives as the thread's result: 0 is false, the lock was not obtained.
    TEST_CHECK(0 == spThread->GetResult());
    TEST_CHECK(!m_bGotLock);

    const boost::shared_ptr<Qor::Core::CallbackRetArg<bool, Elapse>> timedTryLock(
        new Qor::Core::MethodCallbackRetArg<TEST_QorThread, bool, Elapse>(this, &TEST_QorThread::TimedTryLock));
    spThread = Qor::Core::StartThread(timedTryLock, lockTimeout, startTimeout);
    guard.Add(spThread);
    TEST_CHECK(spThread->WaitFor( &threadTimeout ));
    TEST_CHECK(0 == spThread->GetResult());
    TEST_CHECK(!m_bGotLock);

    const boost::shared_ptr<Qor::Core::CallbackArg<Elapse>> timedLock(
        new Qor::Core::MethodCallbackArg<TEST_QorThread, Elapse>(this, &TEST_QorThread::TimedLock));
    spThread = Qor::Core::StartThread(timedLock, lockTimeout, startTimeout);
    guard.Add(spThread);
    TEST_CHECK(spThread->WaitFor( &threadTimeout ));
    TEST_CHECK(!m_bGotLock);

    const boost::shared_ptr<Qor::Core::Callback> defaultLock(
        new Qor::Core::MethodCallback<TEST_QorThread>(this, &TEST_QorThread::DefaultLock));
    spThread = Qor::Core::StartThread(defaultLock, startTimeout);
    guard.Add(spThread);
    // Expected to time out: DefaultLock waits without a limit for the mutex held here.
    TEST_CHECK(!spThread->WaitFor( &threadTimeout ));
    TEST_CHECK(!m_bGotLock);
    TEST_CHECK(m_bThreadBlocked);

    holdingLock.Release();
    const Time timeLimit(threadTimeout);
    while (m_bThreadBlocked) {
        QorSleep(50, Elapse::Milliseconds, false);
        if (m_bThreadBlocked) {
            TEST_CHECK(Elapse(0) < timeLimit.TimeLeft());
        }
    }
    TEST_CHECK(m_bGotLock);
    // The other thread keeps the mutex until m_bEndThread is set, so even a try of one second must
    // fail.
    TEST_CHECK(!m_Mutex.TryLock( lockTimeout ));
    TEST_CHECK(!m_bEndThread);
    m_bEndThread = true;
    TEST_CHECK(spThread->WaitFor( &threadTimeout ));
    // Possible because the other thread has ended and freed the mutex. It also shows that a
    // released Lock can be bound and locked again.
    holdingLock.Reset(m_Mutex, Forever());
    guard.Disarm();
}

void TEST_QorThread::DefaultLock()
{
    m_bGotLock = false;
    m_bEndThread = false;
    m_bThreadBlocked = true;
    Lock lock(m_Mutex, Forever());
    m_bThreadBlocked = false;
    m_bGotLock = true;
    // Goes on holding the mutex until told to end, which gives the test time to see its own
    // TryLock fail.
    while (!m_bEndThread) {
        QorSleep(50, Elapse::Milliseconds, false);
    }
}

// With a zero timeout the try gives up at once when another thread holds the mutex.
bool TEST_QorThread::DefaultTryLock() { return TimedTryLock(Elapse(0)); }

void TEST_QorThread::TimedLock(Elapse timeout)
{
    m_bGotLock = false;
    m_bThreadBlocked = true;
    try {
        // Throws LockTimeout when the time is up, which skips the next line and leaves m_bGotLock
        // false. When it succeeds, the mutex is released again at the end of the try block.
        Lock lock(m_Mutex, timeout);
        m_bGotLock = true;
    } catch (Qor::Core::LockTimeout&) {
    }
    m_bThreadBlocked = false;
}

bool TEST_QorThread::TimedTryLock(Elapse timeout)
{
    m_bGotLock = false;
    m_bThreadBlocked = true;
    const bool got = m_Mutex.TryLock(timeout);
    m_bGotLock = got;
    m_bThreadBlocked = false;
    // A successful try has no Lock object to undo it, so the mutex is given back by hand before
    // the thread ends.
    if (got) {
        m_Mutex.Unlock();
    }
    return got;
}

void TEST_QorThread::TestProcessMutex()
{
    // The process id keeps test runs that go on at the same time from sharing one mutex.
    const std::string name = "TestProcessMutex" + std::to_string(Qor::Platform::ProcessId());
    // Declared before processMutex, so it is destroyed after it and removes the name once this
    // process has let go of the mutex.
    const RemoveNamedMutex removeOnReturn(name);
    Qor::Core::ProcessMutex processMutex(name);
    Lock lock(processMutex, Forever());
    const std::string commandLine = "UnitTestProcess.exe -t ProcessMutex -p1 " + processMutex.GetName();
    int iResult = RunTestProcess(commandLine);
    // The child's exit code tells whether it got the mutex: 0 while it is held here, 1 after the
    // release below.
    TEST_CHECK(0 == iResult);
    lock.Release();
    iResult = RunTestProcess(commandLine);
    TEST_CHECK(1 == iResult);
    const Qor::Core::ProcessMutex testNaming("Test\\Backslash\\Replacement");
    // Backslashes in a name are turned into forward slashes; on Windows a backslash in a kernel
    // object name separates the namespace prefix.
    TEST_CHECK(testNaming.GetName() == "Test/Backslash/Replacement");
}
