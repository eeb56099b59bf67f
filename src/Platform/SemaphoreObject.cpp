// SemaphoreObject.cpp - the semaphore stand-in on sem_t and sem_clockwait(CLOCK_MONOTONIC).
#include "Platform/SemaphoreObject.h"

#include "Platform/WaitResult.h"

#include <cerrno>
#include <ctime>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace Qor {
namespace Platform {

namespace {

// ThreadSanitizer does not see the hand-off through sem_clockwait; tell it.
void AnnotateRelease(void* address)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(address);
#else
    (void)address;
#endif
}

void AnnotateAcquire(void* address)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(address);
#else
    (void)address;
#endif
}

// The deadline is absolute. With 1500 ms and tv_nsec at 700000000, the sum is 1200000000, so
// tv_sec grows by 2 and tv_nsec becomes 200000000, below the full second that the wait call
// requires.
timespec MonotonicDeadline(std::uint32_t milliseconds)
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nanoseconds = now.tv_nsec + (milliseconds % 1000) * 1000000LL;
    timespec deadline;
    deadline.tv_sec = now.tv_sec + milliseconds / 1000 + nanoseconds / 1000000000LL;
    deadline.tv_nsec = nanoseconds % 1000000000LL;
    return deadline;
}

} // namespace

SemaphoreObject::SemaphoreObject(std::uint32_t initialCount)
    : m_valid(initialCount <= kMaximumCount && ::sem_init(&m_semaphore, 0, initialCount) == 0)
{
}

SemaphoreObject::~SemaphoreObject()
{
    // Without a successful sem_init there is no semaphore to destroy.
    if (m_valid) {
        ::sem_destroy(&m_semaphore);
    }
}

std::uint32_t SemaphoreObject::Wait(std::uint32_t milliseconds)
{
    if (!m_valid) {
        errno = EBADF;
        return WAIT_FAILED;
    }
    // Taken once, before the loop, so that waits resumed after a signal do not extend the total
    // time.
    const timespec deadline = MonotonicDeadline(milliseconds);
    int status;
    do {
        status = WaitOnce(milliseconds, deadline);
    } while (status != 0 && errno == EINTR);
    if (status == 0) {
        AnnotateAcquire(&m_semaphore);
        return WAIT_OBJECT_0;
    }
    // EAGAIN is how sem_trywait reports that no unit was there, so a zero wait also ends as a
    // timeout.
    return errno == ETIMEDOUT || errno == EAGAIN ? WAIT_TIMEOUT : WAIT_FAILED;
}

int SemaphoreObject::WaitOnce(std::uint32_t milliseconds, const timespec& deadline)
{
    if (milliseconds == 0) {
        return ::sem_trywait(&m_semaphore);
    }
    if (milliseconds == INFINITE) {
        return ::sem_wait(&m_semaphore);
    }
    return ::sem_clockwait(&m_semaphore, CLOCK_MONOTONIC, &deadline);
}

bool SemaphoreObject::Release(std::uint32_t amount)
{
    if (!m_valid || amount == 0) {
        errno = m_valid ? EINVAL : EBADF;
        return false;
    }
    // Makes the count check and the posts one step among releases. Waits do not take this lock,
    // but they only lower the count, so the room found stays sufficient.
    std::lock_guard<std::mutex> guard(m_releaseLock);
    int value = 0;
    ::sem_getvalue(&m_semaphore, &value);
    // Subtracting from the maximum cannot wrap, while adding amount to the count could. At a count
    // of 2147483646 the room is 1, so an amount of 2 is refused before anything is posted.
    if (amount > kMaximumCount - static_cast<std::uint32_t>(value < 0 ? 0 : value)) {
        errno = EOVERFLOW;
        return false;
    }
    for (std::uint32_t i = 0; i < amount; ++i) {
        // Announced before the post, since a waiter may take the unit at once.
        AnnotateRelease(&m_semaphore);
        ::sem_post(&m_semaphore);
    }
    return true;
}

} // namespace Platform
} // namespace Qor
