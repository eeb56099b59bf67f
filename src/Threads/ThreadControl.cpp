// ThreadControl.cpp - stopping, killing, liveness and the waits of a Thread, and its destructor.
#include "Infrastructure/QorCore/Thread.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/Time.h"
#include "Infrastructure/QorCore/WindowsErrorMessage.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/OsThread.h"
#include "Platform/UpwardCalls.h"
#include "Threads/ThreadDeadline.h"
#include "Threads/UnboundedWait.h"

namespace Qor {
namespace Core {

namespace {

const char* const kKILL_LOG_NAME = "Qor.Core.Thread.Kill";
const char* const kTHREAD_LOG_NAME = "Qor.Core.Thread";
constexpr std::uint32_t kKILL_WAIT_MS = 10000;

} // namespace

// A Kill waiting for the end of the run it cancelled, counted so that the run leaves the record of
// its kill to such a Kill; a Kill that stops waiting any way (returns, raises, or its own caller is
// cancelled) is no longer counted.
class Thread::KillWait {
public:
    explicit KillWait(Thread& thread) : m_thread(thread)
    {
        const Lock lock(m_thread.m_stateCondition, UnboundedWait());
        ++m_thread.m_killing;
    }
    ~KillWait()
    {
        if (!m_left) {
            Platform::CallSwallowing([this] { Leave(false, true); });
        }
    }
    KillWait(const KillWait&) = delete;
    KillWait& operator=(const KillWait&) = delete;

    // Stops waiting; `ended` tells whether the run has ended. True when the run ended or is ending
    // by the kill, which is then recorded unless that is done already (see RecordKill).
    bool Leave(bool ended, bool reportFirst = false)
    {
        m_left = true;
        bool killed = false;
        bool record = false;
        {
            const Lock lock(m_thread.m_stateCondition, UnboundedWait());
            --m_thread.m_killing;
            // The run left its end to the waiting Kill calls and is past the point of its own
            // record: the last of them records it.
            killed = ended || (m_thread.m_killing == 0 && m_thread.m_killEndLeft);
            record = killed && m_thread.ClaimKillRecord();
        }
        if (record) {
            m_thread.RecordKill(reportFirst);
        }
        return killed;
    }

private:
    Thread& m_thread;
    bool m_left = false;
};

Thread::~Thread()
{
    const Platform::CancellationDisabled noCancellation;
    if (IsRunning()) {
        Stop(Elapse(0));
        const bool ok = TimedWaitForState(eTHREAD_NOT_RUNNING, Elapse(5, Elapse::Seconds));
        QOR_ASSERT(ok);
    }
    // The poll sleeps at least once, so a count that is already 0 is not polled.
    const bool ok = GetRefCount() == 0 || PollForZeroRefCount(Elapse(2, Elapse::Seconds), Elapse(100, Elapse::Milliseconds));
    QOR_ASSERT(ok);
}

bool Thread::RunPending() const
{
    const std::shared_ptr<Platform::OsThread> run = std::atomic_load(&m_run);
    return run && !run->IsRunning() && !run->HasEnded();
}

bool Thread::RunLive() const
{
    const Lock lock(m_stateCondition, UnboundedWait());
    return m_eState == eTHREAD_RUNNING || RunPending();
}

bool Thread::StateWithin(int mask) const
{
    const Lock lock(m_stateCondition, UnboundedWait());
    return !RunPending() && (m_eState & mask) == m_eState;
}

bool Thread::IsAlive() const
{
    const Lock lock(m_stateCondition, UnboundedWait());
    if (m_eState != eTHREAD_RUNNING) {
        return RunPending();
    }
    const std::shared_ptr<Platform::OsThread> run = std::atomic_load(&m_run);
    if (!run || m_killing > 0 || !run->HasEnded() || run->GetExitCode() == Platform::OsThread::kStillActive) {
        return true;
    }
    Thread& self = const_cast<Thread&>(*this);
    OSThreadTermination error(GetName());
    self.SetLastError(error, true);
    self.SetState(eTHREAD_ERROR);
    return false;
}

bool Thread::IsCurrentThread() const
{
    if (IsState(eTHREAD_NOT_RUNNING)) {
        return false;
    }
    return m_threadId.load() == GetCurrentId();
}

bool Thread::Stop(const Elapse& timeout)
{
    {
        const Lock lock(m_stateCondition, UnboundedWait());
        if (IsAlive()) {
            m_stopFlag = true;
            m_stateCondition.Notify();
        }
    }
    if (timeout.GetRawTimerTicks() == 0) {
        return true;
    }
    return TimedWaitForState(eTHREAD_NOT_RUNNING, timeout);
}

bool Thread::Kill(const Elapse& timeout)
{
    // Keeps the object alive for the length of the call, whatever the run does.
    const boost::shared_ptr<Thread> self = m_weakSelf.lock();
    if (!IsAlive()) {
        return true;
    }
    const ThreadDeadline begun(Elapse(10, Elapse::Seconds));
    while (!m_taskStarted.load() && RunLive() && !begun.Passed()) {
        QorSleep(Elapse(10, Elapse::Milliseconds), false);
    }
    if (!RunLive()) {
        return true;
    }
    if (!m_taskStarted.load()) {
        return false;
    }
    const std::shared_ptr<Platform::OsThread> run = std::atomic_load(&m_run);
    KillWait wait(*this);
    const Platform::OsThread::CancelResult result = run->Cancel(kKILL_WAIT_MS);
    if (result == Platform::OsThread::CancelResult::eFailed) {
        const std::string message = MSWindows::GetLastErrorMessage();
        wait.Leave(false);
        OSError(message).RaiseError(QOR_CODE_CONTEXT(), kKILL_LOG_NAME, false);
        return false;
    }
    // A run that ended by the cancellation released its reference as it unwound.
    if (!wait.Leave(result != Platform::OsThread::CancelResult::eTimedOut)) {
        return false;
    }
    return timeout.GetRawTimerTicks() == 0 || TimedWaitForState(eTHREAD_NOT_RUNNING, timeout);
}

bool Thread::ClaimKillRecord()
{
    if (m_eState != eTHREAD_RUNNING || m_killRecorded) {
        return false;
    }
    m_killRecorded = true;
    return true;
}

// A Kill that returns afterwards keeps the documented order. A thread that goes on without anyone
// waiting for it (the run itself, or a cancelled caller of Kill) hands the error to the log before
// the state changes: whoever waits for the end then finds that thread done with the library, and
// may shut it down.
void Thread::RecordKill(bool reportFirst)
{
    ThreadKilled error(GetName());
    SetLastError(error, true);
    error.SetData(AlertInfo::sLOG_NAME, kTHREAD_LOG_NAME);
    const bool report = !IsUnloading();
    if (reportFirst && report) {
        Platform::CallProvider(&Platform::LogSink::ErrorRaised, error);
    }
    SetState(eTHREAD_ERROR);
    if (!reportFirst && report) {
        Platform::CallProvider(&Platform::LogSink::ErrorRaised, error);
    }
}

// A Kill that still waits records the kill once the run has ended, on its own thread; with none
// waiting, the run records it here.
void Thread::EndKilledRun() noexcept
{
    Platform::CallSwallowing([this] {
        bool record = false;
        {
            const Lock lock(m_stateCondition, UnboundedWait());
            if (m_killing > 0) {
                m_killEndLeft = true;
            } else {
                record = ClaimKillRecord();
            }
        }
        if (record) {
            RecordKill(true);
        }
    });
}

void Thread::ResetStopFlag()
{
    const Lock lock(m_stateCondition, UnboundedWait());
    m_stopFlag = false;
    m_stateCondition.Notify();
}

bool Thread::MustStop()
{
    const Lock lock(m_stateCondition, UnboundedWait());
    return m_stopFlag;
}

void Thread::WaitForStopRequest()
{
    const Lock lock(m_stateCondition, UnboundedWait());
    while (!MustStop()) {
        m_stateCondition.Wait();
    }
}

bool Thread::TimedWaitForStopRequest(const Elapse& timeout)
{
    const ThreadDeadline deadline(timeout);
    const Lock lock(m_stateCondition, UnboundedWait());
    while (!MustStop()) {
        if (deadline.Passed() || !deadline.WaitOn(m_stateCondition)) {
            return MustStop();
        }
    }
    return true;
}

bool Thread::TryWaitForState(int mask)
{
    QOR_ASSERT(!IsCurrentThread());
    return StateWithin(mask);
}

void Thread::WaitForState(int mask)
{
    QOR_ASSERT(!IsCurrentThread());
    const Lock lock(m_stateCondition, UnboundedWait());
    while (!StateWithin(mask)) {
        m_stateCondition.Wait();
    }
}

bool Thread::TimedWaitForState(int mask, const Elapse& timeout)
{
    QOR_ASSERT(!IsCurrentThread());
    const ThreadDeadline deadline(timeout);
    const Lock lock(m_stateCondition, UnboundedWait());
    while (!StateWithin(mask)) {
        if (deadline.Passed() || !deadline.WaitOn(m_stateCondition)) {
            return StateWithin(mask);
        }
    }
    return true;
}

bool Thread::WaitFor(const Elapse* timeout)
{
    if (timeout == nullptr) {
        WaitForState(eTHREAD_NOT_RUNNING);
        return true;
    }
    return TimedWaitForState(eTHREAD_NOT_RUNNING, *timeout);
}

bool Thread::WaitForAll(boost::shared_ptr<Thread> threads[], std::size_t count, Elapse* timeout)
{
    QOR_ASSERT(0 != threads);
    QOR_ASSERT(count > 0);
    if (threads == nullptr) {
        return true;
    }
    if (timeout == nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            if (threads[i]) {
                threads[i]->WaitForState(eTHREAD_NOT_RUNNING);
            }
        }
        return true;
    }
    const ThreadDeadline deadline(*timeout);
    for (std::size_t i = 0; i < count; ++i) {
        if (threads[i] && !threads[i]->TimedWaitForState(eTHREAD_NOT_RUNNING, deadline.Left())) {
            return false;
        }
    }
    return true;
}

} // namespace Core
} // namespace Qor
