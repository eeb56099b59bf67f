// Semaphore.cpp - a counting semaphore over the semaphore-object stand-in, whose units it reads.
#include "Infrastructure/QorCore/Semaphore.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Platform/SemaphoreObject.h"
#include "Platform/WaitResult.h"
#include "Threads/WindowsWait.h"

namespace Qor {
namespace Core {

namespace {

const char* const kLogName = "Qor.Core.Semaphore";

constexpr WaitFailureTexts kWaitTexts = {"Infinite wait timed out!", "Infinite wait abandoned!",
                                         "Infinite wait ended by unkown error"};
// The time-out text is null here because running out of time is an expected end of a timed wait.
constexpr WaitFailureTexts kTimedWaitTexts = {nullptr, "Wait abandoned!", "Wait ended by unkown error"};

} // namespace

// When the semaphore object is valid it holds the initial units and m_countBeyondUnits starts at
// 0. Otherwise the whole initial count, say 5, goes into m_countBeyondUnits.
Semaphore::Semaphore(unsigned int initialCount)
    : m_hSemaphore(new Platform::SemaphoreObject(initialCount)),
      m_countBeyondUnits(m_hSemaphore->IsValid() ? 0 : initialCount)
{
    if (!m_hSemaphore->IsValid()) {
        AssertFailed("0 != m_hSemaphore", QOR_CODE_CONTEXT());
    }
}

Semaphore::~Semaphore() = default;

void Semaphore::Post(unsigned int amount)
{
    QOR_ASSERT(amount > 0);
    // A post the object refuses whole (beyond the maximum, or no object) still raises the count.
    if (!m_hSemaphore->Release(amount)) {
        // These units never reach the object, so they release no waiter. They only add to the sum
        // that GetCount returns.
        m_countBeyondUnits.fetch_add(amount);
    }
}

void Semaphore::Wait()
{
    const Platform::WaitOutcome outcome = m_hSemaphore->Wait(Platform::INFINITE);
    static_cast<void>(QOR_CHECK_WAIT(outcome, kWaitTexts, kLogName));
}

bool Semaphore::TimedWait(const Elapse& timeout)
{
    const Platform::WaitOutcome outcome = m_hSemaphore->Wait(WaitMilliseconds(timeout));
    return QOR_CHECK_WAIT(outcome, kTimedWaitTexts, kLogName);
}

// A timeout of zero makes this a test that takes a unit only if one is available at once.
bool Semaphore::TryWait() { return TimedWait(Elapse(0, Elapse::Seconds)); }

// The two parts are read one after the other, so under concurrent posts and waits the sum is only
// a snapshot.
unsigned int Semaphore::GetCount() const { return m_hSemaphore->GetCount() + m_countBeyondUnits.load(); }

} // namespace Core
} // namespace Qor
