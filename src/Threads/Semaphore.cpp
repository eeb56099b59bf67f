// Semaphore.cpp - a counting semaphore over the semaphore-object stand-in, with an atomic count.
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
constexpr WaitFailureTexts kTimedWaitTexts = {nullptr, "Wait abandoned!", "Wait ended by unkown error"};

} // namespace

Semaphore::Semaphore(unsigned int initialCount)
    : m_hSemaphore(new Platform::SemaphoreObject(initialCount)), m_count(initialCount)
{
    if (!m_hSemaphore->IsValid()) {
        AssertFailed("0 != m_hSemaphore", QOR_CODE_CONTEXT());
    }
}

Semaphore::~Semaphore() = default;

void Semaphore::Post(unsigned int amount)
{
    QOR_ASSERT(amount > 0);
    // The count is never below the object's units, so a raised count within the maximum leaves
    // the object room for the post: no lock and no system call then. Near the maximum the object
    // decides, all or nothing.
    const std::uint64_t raised = std::uint64_t{m_count.fetch_add(amount)} + amount;
    if (raised <= Platform::SemaphoreObject::kMaximumCount) {
        m_hSemaphore->Post(amount);
    } else {
        m_hSemaphore->Release(amount);
    }
}

void Semaphore::Wait()
{
    const Platform::WaitOutcome outcome = m_hSemaphore->Wait(Platform::INFINITE);
    if (QOR_CHECK_WAIT(outcome, kWaitTexts, kLogName)) {
        --m_count;
    }
}

bool Semaphore::TimedWait(const Elapse& timeout)
{
    const Platform::WaitOutcome outcome = m_hSemaphore->Wait(WaitMilliseconds(timeout));
    if (!QOR_CHECK_WAIT(outcome, kTimedWaitTexts, kLogName)) {
        return false;
    }
    --m_count;
    return true;
}

bool Semaphore::TryWait() { return TimedWait(Elapse(0, Elapse::Seconds)); }

unsigned int Semaphore::GetCount() const { return m_count.load(); }

} // namespace Core
} // namespace Qor
