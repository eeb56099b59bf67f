// Condition.cpp - a condition variable from one mutex object and two auto-reset events.
#include "Infrastructure/QorCore/Condition.h"

#include "Infrastructure/QorCore/Error.h"
#include "Platform/AutoResetEvent.h"
#include "Platform/KernelMutex.h"
#include "Platform/WaitResult.h"
#include "Threads/UnboundedWait.h"
#include "Threads/WindowsWait.h"

#include <cerrno>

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

} // namespace

// Leaves a wait's bookkeeping consistent however the wait ends, a cancelled thread included.
class ConditionWaitLeave {
public:
    ConditionWaitLeave(Condition& condition, const std::uint32_t& result) : m_condition(condition), m_result(result) {}
    ConditionWaitLeave(const ConditionWaitLeave&) = delete;
    ConditionWaitLeave& operator=(const ConditionWaitLeave&) = delete;
    ~ConditionWaitLeave() { m_condition.LeaveWait(m_result == Platform::WAIT_OBJECT_0); }

private:
    Condition& m_condition;
    const std::uint32_t& m_result;
};

Condition::Condition(bool broadcastOnNotify)
    : m_broadcastOnNotify(broadcastOnNotify),
      m_hConditionSignal(new Platform::AutoResetEvent),
      m_hBroadcastCompleteSignal(new Platform::AutoResetEvent),
      m_hMutex(new Platform::KernelMutex),
      m_waiters(0),
      m_broadcasting(false)
{
}

Condition::~Condition()
{
    m_hMutex.reset();
    m_hConditionSignal.reset();
    m_hBroadcastCompleteSignal.reset();
}

void Condition::Lock(const Elapse& timeout)
{
    const std::uint32_t result = m_hMutex->Wait(LockMilliseconds(timeout));
    const int error = errno;
    if (result == Platform::WAIT_ABANDONED) {
        m_hMutex->Release(); // the caller never unlocks after an exception
    }
    QOR_CHECK_WAIT(result, error, kLockTexts, kLogName);
}

bool Condition::TryLock(const Elapse& timeout)
{
    const std::uint32_t result = m_hMutex->Wait(LockMilliseconds(timeout));
    const int error = errno;
    if (result == Platform::WAIT_ABANDONED) {
        m_hMutex->Release();
    }
    return QOR_CHECK_WAIT(result, error, kTryLockTexts, kLogName);
}

void Condition::Unlock() { m_hMutex->Release(); }

void Condition::Wait()
{
    int error = 0;
    const std::uint32_t result = WaitForSignal(Platform::INFINITE, error);
    if (result == Platform::WAIT_IO_COMPLETION) {
        ConditionWaitEndedByAPC().RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
        return;
    }
    QOR_CHECK_WAIT(result, error, kWaitTexts, kLogName);
}

bool Condition::TimedWait(const Elapse& timeout)
{
    int error = 0;
    const std::uint32_t result = WaitForSignal(WaitMilliseconds(timeout), error);
    if (result == Platform::WAIT_IO_COMPLETION) {
        ConditionWaitEndedByAPC().RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
        return false;
    }
    return QOR_CHECK_WAIT(result, error, kTimedWaitTexts, kLogName);
}

std::uint32_t Condition::WaitForSignal(std::uint32_t milliseconds, int& error)
{
    ++m_waiters;
    std::uint32_t result = Platform::WAIT_FAILED;
    {
        const ConditionWaitLeave leave(*this, result);
        result = Platform::SignalObjectAndWait(*m_hMutex, *m_hConditionSignal, milliseconds);
        error = errno;
    }
    Lock(UnboundedWait());
    return result;
}

void Condition::LeaveWait(bool signalled)
{
    const std::int32_t remaining = --m_waiters;
    if (m_broadcasting) {
        if (remaining > 0) {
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
    if (m_waiters > 0) {
        m_hConditionSignal->Set();
    }
}

void Condition::Broadcast()
{
    const std::int32_t waiters = m_waiters;
    if (waiters == 0) {
        return;
    }
    if (waiters == 1) {
        m_hConditionSignal->Set();
        return;
    }
    m_broadcasting = true;
    Platform::SignalObjectAndWait(*m_hConditionSignal, *m_hBroadcastCompleteSignal, Platform::INFINITE);
    m_broadcasting = false;
}

void Condition::Notify()
{
    if (m_broadcastOnNotify) {
        Broadcast();
    } else {
        Signal();
    }
}

} // namespace Core
} // namespace Qor
