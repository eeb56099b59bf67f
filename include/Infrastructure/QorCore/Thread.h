// Thread.h - the library's worker threads: creation, start, states, stopping, killing and waits.
#pragma once

#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/Notification.h"
#include "Infrastructure/QorCore/RefCountedObject.h"
#include "Infrastructure/QorCore/Task.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Qor {
namespace Platform {
class OsThread;
} // namespace Platform

namespace Core {

// A thread that runs one Task per Start on a new system thread and is the task's TaskDirective.
// Made only by Create and owned by shared pointers; while a run may still use the object, the run
// holds a reference of its own, so the last client pointer may go while the task runs.
//
// Kill cancels the system thread: the task's stack is unwound (its scope locks are released) at
// its next cancellation point (a sleep, a wait, I/O) inside the task's Run. So a task's
// `catch (...)` must let the cancellation through: call Qor::Platform::RethrowIfCancellation()
// (Cancellation.h) first. A task that never reaches a cancellation point cannot be killed.
//
// A thread counts as alive from its launch until its run has ended: Stop, IsAlive and Kill reach a
// thread that was started but has not reached RUNNING yet, and the state waits do not see such a
// thread in any state. GetThreadID is 0 from Start until the new thread has stored its id.
//
// Locks: the state condition guards the state and the stop flag; ThreadComplete listeners run on
// the thread with it held. ThreadError listeners run on the thread that records the error: the
// task's thread without locks, or a caller of Kill or IsAlive (under the state lock for IsAlive).
// The thread mutex guards the name, the stack size and the task.
class QORCORE_API Thread : public RefCountedObject, public TaskDirective {
public:
    QOR_ERROR_CLASS(NullTaskPointer, LogicError, AlertInfo::eERROR, "Attempted to run thread %1% with a NULL Task pointer");
    QOR_ERROR_CLASS(OSThreadTermination, OSError, AlertInfo::eERROR,
                    "Thread named %1% terminated by OS before thread ended");
    QOR_ERROR_CLASS(ThreadKilled, LogicError, AlertInfo::eERROR, "Thread named %1% killed by call to Thread::Kill()");

    enum EState : int {
        eTHREAD_IDLE = 1,
        eTHREAD_RUNNING = 2,
        eTHREAD_COMPLETED = 4,
        eTHREAD_ERROR = 8,
        eTHREAD_NOT_RUNNING = 13 // IDLE, COMPLETED or ERROR
    };

    // 0 (lowest) to 10 (highest); other values act as the nearest end.
    enum EPriority : int { ePRIORITY_LOWEST = 0, ePRIORITY_NORMAL = 5, ePRIORITY_HIGHEST = 10 };

    // Told how each run ended.
    class QORCORE_API Listener : public NotificationListener {
    public:
        // The task returned; runs on the thread with the state lock held.
        virtual void ThreadComplete(boost::shared_ptr<Thread> thread);
        // A failure was recorded, before the state turns ERROR.
        virtual void ThreadError(boost::shared_ptr<Thread> thread, Error& error);
    };

    // Process-wide stack settings, guarded by s_mutex.
    static std::uint32_t s_defaultStackSize;
    static std::uint32_t s_minStackSize;
    static std::uint32_t s_maxStackSize;
    static std::uint32_t s_stackSizeMultiplier;
    static std::uint32_t s_stackSizeOffset;
    static Mutex s_mutex;

    // A new IDLE thread; an empty name gives "QorThread %04d" (a number is used up either way).
    static boost::shared_ptr<Thread> Create(const std::string& name);
    // The calling thread's system id, never 0; usable from the start, on any thread. Ids of
    // ended threads are reused.
    static std::uint32_t GetCurrentId();

    ~Thread() override;

    std::uint32_t GetThreadID() const { return m_threadId.load(); }
    std::string GetName() const;
    // The system thread gets the name when a run begins (cut to 15 bytes).
    void SetName(const std::string& name);
    EPriority GetPriority() const;
    // Stored, and applied to a running thread as a nice value (lowering always works; raising
    // needs the privilege and is otherwise ignored).
    void SetPriority(EPriority priority);
    std::uint32_t GetStackSize() const;
    // Stored; clamped and transformed in place when the thread is started.
    void SetStackSize(std::uint32_t bytes);
    static void SetDefaultStackSize(std::uint32_t bytes);
    // Asserts "minSize <= maxSize" and stores both anyway; the maximum wins when they cross.
    static void SetStackSizeLimits(std::uint32_t minSize, std::uint32_t maxSize);
    // size * multiplier + offset, in 32 bits, after the limits.
    static void SetStackSizeTransform(std::uint32_t offset, std::uint32_t multiplier);

    // Runs the task on a new system thread. With a zero timeout returns true at once; otherwise
    // returns whether the thread is RUNNING within the timeout (a task that has already ended
    // makes it wait the whole timeout and return false). False, and ERROR, when the system
    // refuses the thread. False, reported as the failed assertion "IsState(eTHREAD_NOT_RUNNING)",
    // while an earlier run is launched but not yet RUNNING.
    bool Start(boost::shared_ptr<Task> p_spTask, const Elapse& timeout = Elapse(0));
    boost::shared_ptr<Task> GetTask() const;
    // 0 before a run; -1 while the task runs and after it failed; else what the task returned.
    int GetResult() const;
    boost::shared_ptr<Error> GetLastError() const;

    EState GetState() const;
    bool IsState(int mask) const;
    bool HasBegun() const { return IsState(eTHREAD_RUNNING | eTHREAD_COMPLETED | eTHREAD_ERROR); }
    bool HasCompleted() const { return IsState(eTHREAD_COMPLETED); }
    bool IsRunning() const { return IsState(eTHREAD_RUNNING); }

    void AddListener(Listener& listener);
    void RemoveListener(Listener& listener);

    // Requests a stop of a live thread and wakes its waits; with a non-zero timeout, returns
    // whether the run ended within it (true at once for a zero timeout or a thread not alive).
    bool Stop(const Elapse& timeout);
    // Cancels the run once its task has begun (waiting up to 10 s for that; false if it does not).
    // True when the thread is not alive or was killed (ERROR, ThreadKilled, exit code 0xDEAD);
    // false when the run has not ended within 10 s of the request (a task that reaches no
    // cancellation point, or whose unwinding blocks). Such a request stays pending, and when it
    // lands the run still ends as a kill: ERROR, ThreadKilled (told to the listeners on the task's
    // own thread), and every state wait sees the end.
    // A failed cancellation raises an OSError under "Qor.Core.Thread.Kill".
    bool Kill(const Elapse& timeout);
    // Whether the run is alive; a RUNNING thread whose system thread has ended without finishing
    // its run turns ERROR with OSThreadTermination.
    bool IsAlive() const;
    bool IsCurrentThread() const;
    void ResetStopFlag();

    bool MustStop() override;
    void WaitForStopRequest() override;
    bool TimedWaitForStopRequest(const Elapse& timeout) override;

    // The state waits are for other threads (on the thread itself they report "!IsCurrentThread()").
    void WaitForState(int mask);
    bool TimedWaitForState(int mask, const Elapse& timeout);
    bool TryWaitForState(int mask);
    // Waits for eTHREAD_NOT_RUNNING, without limit for a null timeout.
    bool WaitFor(const Elapse* timeout);
    // Waits for every thread of the array (empty entries skipped) within one deadline.
    static bool WaitForAll(boost::shared_ptr<Thread> threads[], std::size_t count, Elapse* timeout);

protected:
    void SetState(EState state);

private:
    friend class ThreadInternals;
    class RunHold;
    class KillWait;
    class KilledRunEnd;

    Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    static int Invoker(Thread* thread, Platform::OsThread& run);
    unsigned int Run();
    void EnterRunning(Platform::OsThread& run);
    void SetTask(boost::shared_ptr<Task> task);
    void SetLastError(Error& error, bool notify);
    void SetWindowsThreadName() QOR_REQUIRES(m_threadMutex);
    static int GetPlatformSpecificPriority(EPriority priority);
    // Clamps `size` in place to the limits and returns it transformed.
    static std::uint32_t TransformStackSize(std::uint32_t& size);
    // Launched and not yet RUNNING.
    bool RunPending() const;
    // RUNNING or pending, without the liveness check's side effect.
    bool RunLive() const;
    // The state test of the waits: false while the run is pending.
    bool StateWithin(int mask) const;
    void RecordFailure(Error& error, const char* logLine);
    void RecordUnknownFailure(const char* where);
    // True once per run, for the first caller that finds the run still RUNNING: that caller records
    // the kill.
    bool ClaimKillRecord() QOR_REQUIRES(m_stateCondition);
    void RecordKill(bool reportFirst);
    // Called on the run's own thread while a cancellation that Kill asked for unwinds it.
    void EndKilledRun() noexcept;

    EState m_eState QOR_GUARDED_BY(m_stateCondition);
    mutable Condition m_stateCondition;
    bool m_stopFlag QOR_GUARDED_BY(m_stateCondition);
    mutable Mutex m_threadMutex;
    std::uint32_t m_stackSize QOR_GUARDED_BY(m_threadMutex);
    std::string m_name QOR_GUARDED_BY(m_threadMutex);
    boost::shared_ptr<Task> m_task QOR_GUARDED_BY(m_threadMutex);
    std::atomic<std::uint32_t> m_threadId;
    std::atomic<int> m_priority;
    std::atomic<int> m_result;
    std::atomic<bool> m_taskStarted;
    // The Kill calls waiting for the run to end, and whether the run, ending by their cancellation,
    // left its record to them; whether the kill of the run is recorded.
    int m_killing QOR_GUARDED_BY(m_stateCondition);
    bool m_killEndLeft QOR_GUARDED_BY(m_stateCondition);
    bool m_killRecorded QOR_GUARDED_BY(m_stateCondition);
    bool m_joinable QOR_GUARDED_BY(m_threadMutex);
    boost::shared_ptr<Error> m_lastError; // atomic access only
    boost::weak_ptr<Thread> m_weakSelf;
    NotificationSupport m_listeners;
    std::shared_ptr<Platform::OsThread> m_run; // atomic access only
};

} // namespace Core
} // namespace Qor
