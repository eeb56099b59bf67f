// KernelMutex.cpp - owner, depth and abandonment of the mutex stand-in under a std::mutex.
#include "Platform/KernelMutex.h"

#include "Platform/ThreadId.h"
#include "Platform/WaitDeadline.h"
#include "Platform/WaitResult.h"

#include <cerrno>

namespace Qor {
namespace Platform {

namespace {

// An owner that ended is noticed when a slice of the wait expires.
constexpr std::chrono::milliseconds kLivenessSlice(50);

} // namespace

WaitOutcome KernelMutex::Wait(std::uint32_t milliseconds)
{
    const std::uint32_t self = CurrentThreadId();
    const WaitDeadline deadline(milliseconds);
    std::unique_lock<std::mutex> guard(m_lock);
    std::uint32_t result = WAIT_TIMEOUT;
    bool checkOwner = true; // on the first attempt and after each slice, not after each wake
    while (!TryTake(self, checkOwner, result) && !deadline.Expired()) {
        checkOwner = m_released.wait_until(guard, deadline.NextWake(kLivenessSlice)) == std::cv_status::timeout;
    }
    return WaitOutcome{result, 0};
}

bool KernelMutex::TryTake(std::uint32_t self, bool checkOwner, std::uint32_t& result)
{
    if (m_depth > 0 && m_owner == self) {
        ++m_depth;
        result = WAIT_OBJECT_0;
        return true;
    }
    if (m_depth > 0 && (!checkOwner || ThreadIsAlive(m_owner))) {
        return false;
    }
    result = m_depth > 0 ? WAIT_ABANDONED : WAIT_OBJECT_0;
    m_owner = self;
    m_depth = 1;
    return true;
}

bool KernelMutex::Release()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_depth == 0 || m_owner != CurrentThreadId()) {
        errno = EPERM;
        return false;
    }
    if (--m_depth == 0) {
        m_owner = 0;
        m_released.notify_one();
    }
    return true;
}

bool KernelMutex::IsOwnedByCurrentThread() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_depth > 0 && m_owner == CurrentThreadId();
}

} // namespace Platform
} // namespace Qor
