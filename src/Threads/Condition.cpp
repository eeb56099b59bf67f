// Condition.cpp - a condition variable from one mutex object and two auto-reset events.
#include "Infrastructure/QorCore/Condition.h"

#include "Infrastructure/QorCore/Error.h"
#include "Platform/AutoResetEvent.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/KernelMutex.h"
#include "Platform/WaitResult.h"
#include "Threads/ConditionProbe.h"
#include "Threads/UnboundedWait.h"
#include "Threads/WindowsWait.h"

namespace Qor {
namespace Core {

namespace {

const char* const kLogName = "Qor.Core.Condition";

constexpr WaitFailureTexts kLockTexts = {"Attempt to acquire lock timed out", "Attempt to acquire lock abandoned",
                                         "Attemt to acquire lock ended by unkown error"};
constexpr WaitFailureTexts kTryLockTexts = {nullptr, "Attempt to acquire lock abandoned",
                                            "Attemt to acquire lock ended by unkown error"};
constexpr WaitFailureTexts kWaitTexts = {"Infinite wait timed out!", "Infinite wait on signal abandoned!",
                                         "Infinite wait on signal ended by unkown error"};
constexpr WaitFailureTexts kTimedWaitTexts = {nullptr, "Timed wait on signal abandoned!",
                                              "Timed wait on signal ended by unkown error"};

constexpr std::uint32_t kBroadcasting = 0x80000000u;
constexpr std::uint32_t kWaiterMask = ~kBroadcasting;

std::atomic<void (*)()> g_broadcastProbe{nullptr};

} // namespace

// Leaves a wait's bookkeeping consistent however the wait ends, a cancelled thread included.
class ConditionWaitLeave {
public:
    ConditionWaitLeave(Condition& condition, const Platform::WaitOutcome& outcome)
        : m_condition(condition), m_outcome(outcome)
    {
    }
    ConditionWaitLeave(const ConditionWaitLeave&) = delete;
    ConditionWaitLeave& operator=(const ConditionWaitLeave&) = delete;
    ~ConditionWaitLeave() { m_condition.LeaveWait(m_outcome.result == Platform::WAIT_OBJECT_0); }

private:
    Condition& m_condition;
    const Platform::WaitOutcome& m_outcome;
};

// Holds the condition's lock again however a wait ends: a wait that raises, and a thread cancelled
// inside it, leave holding the lock as a wait that returns does.
class ConditionRelock {
public:
    explicit ConditionRelock(Condition& condition) : m_condition(condition) {}
    ConditionRelock(const ConditionRelock&) = delete;
    ConditionRelock& operator=(const ConditionRelock&) = delete;
    ~ConditionRelock() { m_condition.TakeLockBack(); }

private:
    Condition& m_condition;
};

Condition::Condition(bool broadcastOnNotify)
    : m_broadcastOnNotify(broadcastOnNotify),
      m_hConditionSignal(new Platform::AutoResetEvent),
      m_hBroadcastCompleteSignal(new Platform::AutoResetEvent),
      m_hMutex(new Platform::KernelMutex),
      m_waitState(0)
{
}

Condition::~Condition()
{
    m_hMutex.reset();
    m_hConditionSignal.reset();
    m_hBroadcastCompleteSignal.reset();
}

// The lock primitives and the waits work on the platform mutex, which the analysis cannot follow.
void Condition::Lock(const Elapse& timeout) QOR_NO_THREAD_SAFETY_ANALYSIS
{
    const Platform::WaitOutcome outcome = m_hMutex->Wait(LockMilliseconds(timeout));
    if (outcome.result == Platform::WAIT_ABANDONED) {
        m_hMutex->Release(); // the caller never unlocks after an exception
    }
    QOR_CHECK_WAIT(outcome, kLockTexts, kLogName);
}

bool Condition::TryLock(const Elapse& timeout) QOR_NO_THREAD_SAFETY_ANALYSIS
{
    const Platform::WaitOutcome outcome = m_hMutex->Wait(LockMilliseconds(timeout));
    if (outcome.result == Platform::WAIT_ABANDONED) {
        m_hMutex->Release();
    }
    return QOR_CHECK_WAIT(outcome, kTryLockTexts, kLogName);
}

void Condition::Unlock() QOR_NO_THREAD_SAFETY_ANALYSIS { m_hMutex->Release(); }

void Condition::Wait()
{
    const Platform::WaitOutcome outcome = WaitForSignal(Platform::INFINITE);
    if (outcome.result == Platform::WAIT_IO_COMPLETION) {
        ConditionWaitEndedByAPC().RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
        return;
    }
    QOR_CHECK_WAIT(outcome, kWaitTexts, kLogName);
}

bool Condition::TimedWait(const Elapse& timeout)
{
    const Platform::WaitOutcome outcome = WaitForSignal(WaitMilliseconds(timeout));
    if (outcome.result == Platform::WAIT_IO_COMPLETION) {
        ConditionWaitEndedByAPC().RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
        return false;
    }
    return QOR_CHECK_WAIT(outcome, kTimedWaitTexts, kLogName);
}

// Gives the lock up inside the platform wait and takes it back through Lock.
Platform::WaitOutcome Condition::WaitForSignal(std::uint32_t milliseconds) QOR_NO_THREAD_SAFETY_ANALYSIS
{
    const ConditionRelock relock(*this);
    m_waitState.fetch_add(1);
    Platform::WaitOutcome outcome{Platform::WAIT_FAILED, 0};
    {
        const ConditionWaitLeave leave(*this, outcome);
        outcome = Platform::SignalObjectAndWait(*m_hMutex, *m_hConditionSignal, milliseconds);
    }
    Lock(UnboundedWait());
    return outcome;
}

void Condition::TakeLockBack()
{
    if (!m_hMutex->IsOwnedByCurrentThread()) {
        const Platform::CancellationDisabled noCancellation;
        m_hMutex->Wait(Platform::INFINITE);
    }
}

void Condition::LeaveWait(bool signalled)
{
    const std::uint32_t before = m_waitState.fetch_sub(1);
    if ((before & kBroadcasting) != 0) {
        if ((before & kWaiterMask) > 1) {
            m_hConditionSignal->Set(); // wakes the next waiter of the broadcast
        } else {
            m_hConditionSignal->Reset();
            m_hBroadcastCompleteSignal->Set();
        }
    } else if (!signalled) {
        m_hConditionSignal->Reset();
    }
}

void Condition::Signal()
{
    if ((m_waitState.load() & kWaiterMask) > 0) {
        m_hConditionSignal->Set();
    }
}

void Condition::Broadcast()
{
    std::uint32_t seen = m_waitState.load();
    if (void (*probe)() = g_broadcastProbe.load(std::memory_order_relaxed)) {
        probe();
    }
    do {
        if (seen == 0) {
            return;
        }
        if (seen == 1) {
            m_hConditionSignal->Set();
            return;
        }
    } while (!m_waitState.compare_exchange_weak(seen, seen | kBroadcasting));
    // A pass, once begun, must end here: a broadcaster cancelled in this wait would leave the flag
    // set and the last waiter's answer to nobody, so that the next broadcast waits for an answer
    // that never comes, or takes the stale one and returns before its waiters are released. Every
    // counted waiter answers, a cancelled one too, before it takes the lock back.
    const Platform::CancellationDisabled noCancellation;
    Platform::SignalObjectAndWait(*m_hConditionSignal, *m_hBroadcastCompleteSignal, Platform::INFINITE);
    m_waitState.fetch_and(kWaiterMask);
}

void Condition::Notify()
{
    if (m_broadcastOnNotify) {
        Broadcast();
    } else {
        Signal();
    }
}

std::uint32_t ConditionWaiterCount(const Condition& condition) { return condition.m_waitState.load() & kWaiterMask; }

void SetBroadcastProbe(void (*probe)()) { g_broadcastProbe.store(probe); }

} // namespace Core
} // namespace Qor
