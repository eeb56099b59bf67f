// MutexHold.h - the library's scope hold of a Mutex without a time-out, for its hot paths.
#pragma once

#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"
#include "Platform/CriticalSection.h"

#include <atomic>
#include <new>

namespace Qor {
namespace Core {

// Lock(mutex, UnboundedWait()) without its calls through Lock, IMutex and the time-out check: the
// critical section is entered straight away. Like Mutex::Lock it takes nothing once the mutex's
// destruction has begun, and like Mutex::Unlock it then gives nothing back. Belongs to the thread
// that created it.
class QOR_SCOPED_CAPABILITY MutexHold {
public:
    explicit MutexHold(const Mutex& mutex) QOR_ACQUIRE(mutex) : m_mutex(const_cast<Mutex&>(mutex))
    {
        if (!Destroyed()) {
            Section().Enter();
        }
    }
    ~MutexHold() QOR_RELEASE()
    {
        if (!Destroyed()) {
            Section().Leave();
        }
    }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    bool Destroyed() const { return m_mutex.m_destroyed.load(std::memory_order_relaxed); }
    Platform::CriticalSection& Section() const
    {
        return *std::launder(reinterpret_cast<Platform::CriticalSection*>(m_mutex.m_section));
    }

    Mutex& m_mutex;
};

} // namespace Core
} // namespace Qor
