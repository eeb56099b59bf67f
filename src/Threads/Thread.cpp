// Thread.cpp - the library's threads: creation, settings, start, the run and the state machine.
#include "Infrastructure/QorCore/Thread.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Platform/LoadOrder.h"
#include "Platform/OsThread.h"
#include "Platform/ThreadId.h"
#include "Platform/UpwardCalls.h"
#include "Threads/UnboundedWait.h"

namespace Qor {
namespace Core {

namespace {

const char* const kLOG_NAME = "Qor.Core.Thread";

// The next default-name number; wraps to 0 after 10000.
std::atomic<int> g_nextDefaultName{0};

// Each caller gets its own number: a failed exchange reloads `number` and the loop tries again.
// Number 7 gives "QorThread 0007"; 10000 is still handed out, with five digits, and the next one
// is 0.
std::string TakeDefaultName()
{
    int number = g_nextDefaultName.load();
    while (!g_nextDefaultName.compare_exchange_weak(number, number + 1 > 10000 ? 0 : number + 1)) {
    }
    std::string name;
    return FormatString(name, "QorThread %04d", number);
}

class NotifyThreadComplete : public Notification {
public:
    explicit NotifyThreadComplete(boost::shared_ptr<Thread> thread) : m_thread(thread) {}
    void Notify(NotificationListener& listener) override
    {
        // The cast to a reference throws std::bad_cast for any other kind of listener. AddListener
        // accepts only a Thread::Listener, which keeps this valid.
        dynamic_cast<Thread::Listener&>(listener).ThreadComplete(m_thread);
    }

private:
    boost::shared_ptr<Thread> m_thread;
};

class NotifyThreadError : public Notification {
public:
    NotifyThreadError(boost::shared_ptr<Thread> thread, Error& error) : m_thread(thread), m_error(error) {}
    void Notify(NotificationListener& listener) override
    {
        dynamic_cast<Thread::Listener&>(listener).ThreadError(m_thread, m_error);
    }

private:
    boost::shared_ptr<Thread> m_thread;
    // Refers to the error given to SetLastError, not to a copy, so the notification must not
    // outlive that call.
    Error& m_error;
};

} // namespace

// One run's reference to its thread: counted in the reference count and held as a shared pointer
// until the run's body is gone, so the object outlives everything the run does with it.
class Thread::RunHold {
public:
    explicit RunHold(const boost::shared_ptr<Thread>& thread) : m_thread(thread) { m_thread->AddRef(); }
    ~RunHold()
    {
        // The count is dropped while m_thread still owns the object, so Release works on a live
        // thread. Resetting first could destroy it.
        m_thread->Release();
        m_thread.reset();
    }
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;
    Thread* Get() const { return m_thread.get(); }

private:
    boost::shared_ptr<Thread> m_thread;
};

// Ends a run that a cancellation unwinds instead of letting it return. When Kill asked for the
// cancellation, the run still ends as a kill although no Kill waits for it any more (the wait timed
// out, or its caller was cancelled itself).
class Thread::KilledRunEnd {
public:
    KilledRunEnd(Thread& thread, Platform::OsThread& run) : m_thread(thread), m_run(run) {}
    ~KilledRunEnd()
    {
        // m_returned stays false only when an exception leaves Invoker before it calls Returned,
        // as a rethrown cancellation does.
        if (!m_returned && m_run.KillRequested()) {
            m_thread.EndKilledRun();
        }
    }
    KilledRunEnd(const KilledRunEnd&) = delete;
    KilledRunEnd& operator=(const KilledRunEnd&) = delete;
    void Returned() { m_returned = true; }

private:
    Thread& m_thread;
    Platform::OsThread& m_run;
    bool m_returned = false;
};

// With these defaults a requested size is kept between 65536 and 1048576, and the multiplier 1 and
// offset 0 then leave it unchanged. The five values are shared by all threads and guarded by
// s_mutex.
std::uint32_t Thread::s_defaultStackSize = 65536;
std::uint32_t Thread::s_minStackSize = 65536;
std::uint32_t Thread::s_maxStackSize = 1048576;
std::uint32_t Thread::s_stackSizeMultiplier = 1;
std::uint32_t Thread::s_stackSizeOffset = 0;
// Built before the globals, which start the log manager's thread.
Mutex Thread::s_mutex QOR_INIT(LOCKS);

void Thread::Listener::ThreadComplete(boost::shared_ptr<Thread>) {}

void Thread::Listener::ThreadError(boost::shared_ptr<Thread>, Error&) {}

Thread::Thread()
    : m_eState(static_cast<EState>(0)), m_stateCondition(true), m_stopFlag(false), m_stackSize(0), m_threadId(0),
      m_priority(ePRIORITY_NORMAL), m_result(0), m_taskStarted(false), m_killing(0), m_killEndLeft(false),
      m_killRecorded(false), m_joinable(false),
      m_listeners(NotificationSupport::eINSERTION_ORDER)
{
    const std::string name = TakeDefaultName();
    {
        const Lock lock(m_threadMutex, UnboundedWait());
        m_name = name;
    }
    {
        const Lock lock(s_mutex, UnboundedWait());
        const Lock own(m_threadMutex, UnboundedWait());
        m_stackSize = s_defaultStackSize;
    }
    SetState(eTHREAD_IDLE);
}

// m_weakSelf can be set only once a shared pointer owns the object, so this happens here and not
// in the constructor. Start and the notifications lock it to get an owning pointer. An empty name
// keeps the numbered default.
boost::shared_ptr<Thread> Thread::Create(const std::string& name)
{
    const boost::shared_ptr<Thread> thread(new Thread);
    thread->m_weakSelf = thread;
    if (!name.empty()) {
        thread->SetName(name);
    }
    return thread;
}

std::uint32_t Thread::GetCurrentId() { return Platform::CurrentThreadId(); }

std::string Thread::GetName() const
{
    const Lock lock(m_threadMutex, UnboundedWait());
    return m_name;
}

void Thread::SetName(const std::string& name)
{
    const Lock lock(m_threadMutex, UnboundedWait());
    m_name = name;
}

Thread::EPriority Thread::GetPriority() const
{
    const Lock lock(m_threadMutex, UnboundedWait());
    return static_cast<EPriority>(m_priority.load());
}

// Never holds the thread mutex and the state lock together.
void Thread::SetPriority(EPriority priority)
{
    {
        const Lock lock(m_threadMutex, UnboundedWait());
        if (m_priority.load() == priority) {
            return;
        }
    }
    const Lock lock(m_stateCondition, UnboundedWait());
    m_priority.store(priority);
    // Start replaces m_run under the thread mutex, not under the state lock held here, hence the
    // atomic load. The shared pointer keeps the OS thread object alive during the call.
    const std::shared_ptr<Platform::OsThread> run = std::atomic_load(&m_run);
    // When the thread is not running, only the stored value changes; Invoker reads it at the
    // beginning of a run.
    if (m_eState == eTHREAD_RUNNING && run) {
        run->SetNice(Platform::NiceForWindowsPriority(GetPlatformSpecificPriority(priority)));
    }
}

// Maps the library's scale to a Windows priority, which callers then turn into a nice value.
// Values at or beyond the ends are answered before the table is read, so the index stays in range:
// 3 gives -2, 5 gives 0, and 12 gives 15.
int Thread::GetPlatformSpecificPriority(EPriority priority)
{
    if (priority <= 0) {
        return -15;
    }
    if (priority >= 10) {
        return 15;
    }
    static const int kMapping[10] = {-15, -2, -2, -2, -1, 0, 1, 2, 2, 2};
    return kMapping[priority];
}

std::uint32_t Thread::GetStackSize() const
{
    const Lock lock(m_threadMutex, UnboundedWait());
    return m_stackSize;
}

// Stores the size as given. The limits and the transform are applied in Start, so a change takes
// effect with the next run.
void Thread::SetStackSize(std::uint32_t bytes)
{
    const Lock lock(m_threadMutex, UnboundedWait());
    m_stackSize = bytes;
}

// Reaches only threads constructed afterwards, because the constructor copies the default into
// m_stackSize.
void Thread::SetDefaultStackSize(std::uint32_t bytes)
{
    const Lock lock(s_mutex, UnboundedWait());
    s_defaultStackSize = bytes;
}

void Thread::SetStackSizeLimits(std::uint32_t minSize, std::uint32_t maxSize)
{
    QOR_ASSERT(minSize <= maxSize);
    const Lock lock(s_mutex, UnboundedWait());
    s_minStackSize = minSize;
    s_maxStackSize = maxSize;
}

// The transform comes after the limits, so the final size can lie outside them.
void Thread::SetStackSizeTransform(std::uint32_t offset, std::uint32_t multiplier)
{
    const Lock lock(s_mutex, UnboundedWait());
    s_stackSizeOffset = offset;
    s_stackSizeMultiplier = multiplier;
}

// Clamps `size` in place, so Start's m_stackSize keeps the clamped value, while the transformed
// size is only returned and does not build up over repeated starts. With the default limits,
// multiplier 2 and offset 4096, a size of 20000 becomes 65536 and the result is 135168.
std::uint32_t Thread::TransformStackSize(std::uint32_t& size)
{
    const Lock lock(s_mutex, UnboundedWait());
    if (size < s_minStackSize) {
        size = s_minStackSize;
    }
    if (size > s_maxStackSize) {
        size = s_maxStackSize;
    }
    return size * s_stackSizeMultiplier + s_stackSizeOffset;
}

// Launches a run of the task. A zero timeout returns true as soon as the OS thread is launched;
// otherwise the result tells whether RUNNING was seen in time. A false from that wait does not
// stop the run.
bool Thread::Start(boost::shared_ptr<Task> p_spTask, const Elapse& timeout)
{
    QOR_ASSERT(IsState(eTHREAD_NOT_RUNNING));
    QOR_ASSERT(p_spTask);
    std::shared_ptr<Platform::OsThread> run;
    {
        // Held until m_run is stored, so two starts cannot both launch, and Run, which takes this
        // mutex before reading the task, cannot pass that point earlier. SetTask and other calls
        // lock it again on this thread, so the mutex has to be recursive.
        const Lock lock(m_threadMutex, UnboundedWait());
        // The state of a run that is launched and not yet RUNNING passes the check above.
        if (RunPending()) {
            AssertFailed("IsState(eTHREAD_NOT_RUNNING)", QOR_CODE_CONTEXT());
            return false;
        }
        // Clears what the previous run left behind before the new one can look at it.
        m_taskStarted.store(false);
        boost::atomic_store(&m_lastError, boost::shared_ptr<Error>());
        SetTask(p_spTask);
        ResetStopFlag();
        m_threadId.store(0);
        const std::uint32_t stackSize = TransformStackSize(m_stackSize);
        // Taken before the launch, so the object survives even if the caller drops its last
        // pointer at once. The lambda shares one hold, so copying it adds no further reference.
        // The thread must be owned by a shared pointer, as Create arranges.
        const std::shared_ptr<RunHold> hold = std::make_shared<RunHold>(m_weakSelf.lock());
        run = Platform::OsThread::Launch(stackSize, m_joinable,
                                         [hold](Platform::OsThread& self) { return Invoker(hold->Get(), self); });
        if (run) {
            std::atomic_store(&m_run, run);
        }
    }
    if (!run) {
        // No run exists to report the failure, so Start sets the error state itself.
        SetState(eTHREAD_ERROR);
        return false;
    }
    return timeout.GetRawTimerTicks() == 0 || TimedWaitForState(eTHREAD_RUNNING, timeout);
}

void Thread::SetTask(boost::shared_ptr<Task> task)
{
    QOR_ASSERT(IsState(eTHREAD_NOT_RUNNING));
    const Lock lock(m_threadMutex, UnboundedWait());
    m_task = task;
}

boost::shared_ptr<Task> Thread::GetTask() const
{
    const Lock lock(m_threadMutex, UnboundedWait());
    return m_task;
}

int Thread::GetResult() const
{
    const Lock lock(m_threadMutex, UnboundedWait());
    return m_result.load();
}

boost::shared_ptr<Error> Thread::GetLastError() const { return boost::atomic_load(&m_lastError); }

// The stored copy is a new object each time, so a reader keeps a whole one.
void Thread::SetLastError(Error& error, bool notify)
{
    const boost::shared_ptr<Error> copy(new Error(AlertInfo::eERROR));
    copy->Copy(error, false);
    boost::atomic_store(&m_lastError, copy);
    if (notify) {
        // Listeners get the caller's error, not the copy. The copy is already stored, so a
        // listener that calls GetLastError finds this failure or a later one.
        NotifyThreadError notification(m_weakSelf.lock(), error);
        m_listeners.Broadcast(notification);
    }
}

void Thread::AddListener(Listener& listener) { m_listeners.AddListener(listener); }

void Thread::RemoveListener(Listener& listener) { m_listeners.RemoveListener(listener); }

Thread::EState Thread::GetState() const
{
    const Lock lock(m_stateCondition, UnboundedWait());
    return m_eState;
}

bool Thread::IsState(int mask) const
{
    const Lock lock(m_stateCondition, UnboundedWait());
    // True when every bit of the state is in the mask, so a mask may combine several states. State
    // 2 matches mask 6, state 1 does not, and the initial 0 matches any mask.
    return (m_eState & mask) == m_eState;
}

// Changes the state and wakes those waiting on the condition. The completion broadcast is made
// with the state lock held and before the waiters are notified. Setting the current state again
// asserts and broadcasts nothing, but still notifies.
void Thread::SetState(EState state)
{
    const Lock lock(m_stateCondition, UnboundedWait());
    QOR_ASSERT((state == eTHREAD_IDLE) || (state == eTHREAD_RUNNING) || (state == eTHREAD_COMPLETED) || (state == eTHREAD_ERROR));
    QOR_ASSERT(m_eState != state);
    if (m_eState != state) {
        m_eState = state;
        if (state == eTHREAD_COMPLETED) {
            NotifyThreadComplete notification(m_weakSelf.lock());
            m_listeners.Broadcast(notification);
        }
    }
    m_stateCondition.Notify();
}

// RUNNING and the run's own mark change together, so no one sees the run between the two.
void Thread::EnterRunning(Platform::OsThread& run)
{
    const Lock lock(m_stateCondition, UnboundedWait());
    // The kill marks belong to the previous run and are cleared under the same lock that makes the
    // new run visible. SetState takes this lock again, so it must allow re-entry.
    m_killEndLeft = false;
    m_killRecorded = false;
    SetState(eTHREAD_RUNNING);
    run.MarkRunning();
}

// The body of the OS thread: it prepares the thread, enters RUNNING and turns whatever escapes Run
// into a recorded failure. The exit value is Run's result, or 1 if Run threw.
int Thread::Invoker(Thread* thread, Platform::OsThread& run)
{
    QOR_ASSERT(thread != 0);
    if (thread == nullptr) {
        return 1;
    }
    thread->m_threadId.store(run.GetId());
    Platform::SetCurrentThreadNice(Platform::NiceForWindowsPriority(
        GetPlatformSpecificPriority(static_cast<EPriority>(thread->m_priority.load()))));
    // Declared outside the try block, so it is still there when the handler below rethrows a
    // cancellation.
    KilledRunEnd end(*thread, run);
    int exitValue = 1;
    try {
        thread->EnterRunning(run);
        exitValue = static_cast<int>(thread->Run());
    } catch (Error& error) {
        thread->RecordFailure(error, "Thread %s terminated due to error thrown from Run():\n%s");
    } catch (...) {
        // This handler also catches the unwinding of a cancelled thread, which has to continue.
        // Only what is not a cancellation gets past the rethrow and is recorded as a failure.
        Platform::ForgetUnwoundFrames();
        Platform::RethrowIfCancellation();
        thread->RecordUnknownFailure("Thread");
    }
    end.Returned();
    return exitValue;
}

// Runs the task and returns its result, or -1 without a task or after a failure. Errors of the
// task are recorded here and not passed on; a cancellation goes on to Invoker.
unsigned int Thread::Run()
{
    QOR_ASSERT(IsCurrentThread());
    boost::shared_ptr<Task> task;
    {
        const Lock lock(m_threadMutex, UnboundedWait());
        if (!m_task) {
            NullTaskPointer error(m_name);
            SetLastError(error, true);
            SetState(eTHREAD_ERROR);
            error.RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME, false);
            return static_cast<unsigned int>(-1);
        }
        SetWindowsThreadName();
        // The local copy keeps the task alive and lets it run without the mutex, so other threads
        // can still use the getters and setters.
        task = m_task;
    }
    // Stays as the result if the task throws, since the real value is stored only after it
    // returns.
    m_result.store(-1);
    m_taskStarted.store(true);
    try {
        int result = 0;
        {
            // Inside the try, so cancellation is disabled again before any handler runs.
            const Platform::CancellationEnabled cancellable;
            result = task->Run(*this);
        }
        // Stored before the state changes, so whoever sees COMPLETED also finds the result.
        m_result.store(result);
        SetState(eTHREAD_COMPLETED);
    } catch (Error& error) {
        RecordFailure(error, "Thread %s terminated due to error:\n%s");
    } catch (...) {
        Platform::ForgetUnwoundFrames();
        Platform::RethrowIfCancellation();
        RecordUnknownFailure("Task");
    }
    return static_cast<unsigned int>(m_result.load());
}

// `logLine` must hold exactly two %s, for the thread's name and then the error text. The error is
// stored before the state becomes ERROR, so a waiter woken by the change can read it.
void Thread::RecordFailure(Error& error, const char* logLine)
{
    SetLastError(error, true);
    SetState(eTHREAD_ERROR);
    std::string text;
    Platform::CallProvider(&Platform::LogSink::WriteLine, kLOG_NAME,
                           FormatString(text, logLine, GetName().c_str(), error.what()));
}

// `where` names the function that let the exception out: "Task" ends the message with "thrown from
// Task Run()".
void Thread::RecordUnknownFailure(const char* where)
{
    UnknownError error("Thread " + GetName() + " terminated due to an unknown error thrown from " + where + " Run()");
    SetLastError(error, true);
    SetState(eTHREAD_ERROR);
    error.SetData(AlertInfo::sLOG_NAME, kLOG_NAME);
    // While the library unloads, the error is still stored and broadcast, but the log sink is not
    // called.
    if (!IsUnloading()) {
        Platform::CallProvider(&Platform::LogSink::ErrorRaised, error);
    }
}

// Reads m_name without locking; Run calls it with the thread mutex held.
void Thread::SetWindowsThreadName() { Platform::SetCurrentThreadName(m_name); }

} // namespace Core
} // namespace Qor
