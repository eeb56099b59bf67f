// StdMutex.h - a std::mutex that clang's -Wthread-safety knows as a lock, and its scope locks.
#pragma once

#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <mutex>

namespace Qor {
namespace Platform {

// A std::mutex carrying a capability, so that the members marked QOR_GUARDED_BY it are checked
// to be used only while it is held. Not re-entrant; taken through StdLock or StdUniqueLock. As
// trivially destructible as std::mutex.
class QOR_CAPABILITY("mutex") StdMutex {
public:
    constexpr StdMutex() noexcept = default;
    StdMutex(const StdMutex&) = delete;
    StdMutex& operator=(const StdMutex&) = delete;

    void lock() QOR_ACQUIRE() { m_mutex.lock(); }
    void unlock() QOR_RELEASE() { m_mutex.unlock(); }

private:
    friend class StdUniqueLock;
    std::mutex m_mutex;
};

// Holds a StdMutex for its scope, as std::lock_guard.
class QOR_SCOPED_CAPABILITY StdLock {
public:
    explicit StdLock(StdMutex& mutex) QOR_ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~StdLock() QOR_RELEASE() { m_mutex.unlock(); }
    StdLock(const StdLock&) = delete;
    StdLock& operator=(const StdLock&) = delete;

private:
    StdMutex& m_mutex;
};

// Holds a StdMutex for its scope through a std::unique_lock, which a std::condition_variable
// waits with. A wait gives the mutex up and has it again when it returns, so for the analysis the
// scope holds it throughout. A lambda that runs under it says so with QOR_REQUIRES.
class QOR_SCOPED_CAPABILITY StdUniqueLock {
public:
    explicit StdUniqueLock(StdMutex& mutex) QOR_ACQUIRE(mutex) : m_lock(mutex.m_mutex) {}
    ~StdUniqueLock() QOR_RELEASE() {}
    StdUniqueLock(const StdUniqueLock&) = delete;
    StdUniqueLock& operator=(const StdUniqueLock&) = delete;

    // The lock to hand to the waits of a std::condition_variable.
    std::unique_lock<std::mutex>& Native() { return m_lock; }

private:
    std::unique_lock<std::mutex> m_lock;
};

} // namespace Platform
} // namespace Qor
