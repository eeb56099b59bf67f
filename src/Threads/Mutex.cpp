// Mutex.cpp - the re-entrant mutex with its bounded polling lock and guarded destruction.
#include "Infrastructure/QorCore/Mutex.h"

#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/Clock.h"
#include "Platform/CriticalSection.h"
#include "Threads/MutexWaiters.h"
#include "Threads/UnboundedWait.h"

#include <new>

namespace Qor {
namespace Core {

namespace {

static_assert(sizeof(Platform::CriticalSection) <= 40 && alignof(Platform::CriticalSection) <= 8,
              "Mutex keeps the critical section in place");

Platform::CriticalSection& Section(unsigned char* storage)
{
    return *std::launder(reinterpret_cast<Platform::CriticalSection*>(storage));
}

// Nanoseconds of the monotonic clock since `start`, against a time-out in 100-ns ticks.
bool Within(int64 start, const Elapse& timeout)
{
    return (Platform::MonotonicNanoseconds() - start) < timeout.GetRawTimerTicks() * 100;
}

} // namespace

IMutex::~IMutex() = default;

Mutex::Mutex() : m_waiters(0), m_destroyed(false) { new (m_section) Platform::CriticalSection; }

// The destructor's own TryLock and Unlock pair is conditional on the lock taken.
Mutex::~Mutex() QOR_NO_THREAD_SAFETY_ANALYSIS
{
    const Platform::CancellationDisabled noCancellation; // what TryLock raises may be logged
    bool owned = false;
    if (!IsExiting()) {
        Platform::CallSwallowing([this, &owned] { owned = TryLock(Elapse(5, Elapse::Seconds)); });
    }
    if (owned) {
        m_destroyed.store(true);
        const int64 start = Platform::MonotonicNanoseconds();
        while (m_waiters.load() != 0 && Within(start, Elapse(5, Elapse::Seconds))) {
        }
        Section(m_section).Leave();
        // A critical section still held elsewhere cannot be deleted; its memory goes anyway.
        Section(m_section).Delete();
    } else {
        m_destroyed.store(true);
    }
    Section(m_section).~CriticalSection();
}

// The lock primitives work on the critical section, which the analysis cannot follow.
void Mutex::Lock(const Elapse& timeout) QOR_NO_THREAD_SAFETY_ANALYSIS
{
    if (m_destroyed.load(std::memory_order_relaxed)) {
        return; // destruction has begun: static-destruction paths rely on returning quietly
    }
    if (IsUnboundedWait(timeout)) {
        Section(m_section).Enter();
        return;
    }
    if (!TryLock(timeout)) {
        LockTimeout(timeout.ToString()).RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Mutex", false);
    }
}

bool Mutex::TryLock(const Elapse& timeout) QOR_NO_THREAD_SAFETY_ANALYSIS
{
    bool locked = false;
    bool destroyed = m_destroyed.load();
    if (!destroyed) {
        const int64 start = Platform::MonotonicNanoseconds();
        m_waiters.fetch_add(1);
        for (;;) {
            if (Section(m_section).TryEnter()) {
                locked = true;
                break;
            }
            if (m_destroyed.load() || !Within(start, timeout)) {
                break;
            }
        }
        // Read before leaving: once the waiter count drops the destructor may free this object.
        destroyed = m_destroyed.load();
        m_waiters.fetch_sub(1);
    }
    if (destroyed) {
        MutexDestroyedBeforeLockAcquired().RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Mutex", false);
    }
    return locked;
}

void Mutex::Unlock() QOR_NO_THREAD_SAFETY_ANALYSIS
{
    // A Lock made after destruction began took nothing, so it gives nothing back.
    if (!m_destroyed.load(std::memory_order_relaxed)) {
        Section(m_section).Leave();
    }
}

std::int32_t MutexWaiterCount(const Mutex& mutex) { return mutex.m_waiters.load(); }

} // namespace Core
} // namespace Qor
