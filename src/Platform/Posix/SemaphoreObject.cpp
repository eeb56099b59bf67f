// SemaphoreObject.cpp - the semaphore stand-in on sem_t and sem_clockwait(CLOCK_MONOTONIC).
#include "Platform/SemaphoreObject.h"

#include "Platform/RetryAfterSignal.h"
#include "Platform/OsThread.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <semaphore.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace Qor {
namespace Platform {

namespace {

static_assert(sizeof(sem_t) <= SemaphoreObject::kStorageSize && alignof(sem_t) <= SemaphoreObject::kStorageAlignment,
              "the semaphore object keeps its sem_t in place");

sem_t* Native(unsigned char* storage) { return std::launder(reinterpret_cast<sem_t*>(storage)); }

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

// The wait without limit. ThreadSanitizer's sem_wait leaves a thread that is cancelled inside it
// marked as blocked and then overlooks its locks; its build waits with sem_clockwait, which it
// does not intercept, in day-long slices.
int WaitUnbounded(sem_t* semaphore)
{
#if defined(__SANITIZE_THREAD__)
    constexpr std::uint32_t kSliceMilliseconds = 24 * 60 * 60 * 1000;
    for (;;) {
        const timespec slice = MonotonicDeadline(kSliceMilliseconds);
        const int status = ::sem_clockwait(semaphore, CLOCK_MONOTONIC, &slice);
        if (status == 0 || errno != ETIMEDOUT) {
            return status;
        }
    }
#else
    return ::sem_wait(semaphore);
#endif
}

int WaitOnce(sem_t* semaphore, std::uint32_t milliseconds, const timespec& deadline)
{
    if (milliseconds == 0) {
        return ::sem_trywait(semaphore);
    }
    if (milliseconds == INFINITE) {
        return WaitUnbounded(semaphore);
    }
    return ::sem_clockwait(semaphore, CLOCK_MONOTONIC, &deadline);
}

void Post(sem_t* semaphore, std::uint32_t amount)
{
    for (std::uint32_t i = 0; i < amount; ++i) {
        AnnotateRelease(semaphore);
        ::sem_post(semaphore);
    }
}

} // namespace

SemaphoreObject::SemaphoreObject(std::uint32_t initialCount)
    : m_valid(initialCount <= kMaximumCount && ::sem_init(new (m_storage) sem_t, 0, initialCount) == 0)
{
}

SemaphoreObject::~SemaphoreObject()
{
    if (m_valid) {
        ::sem_destroy(Native(m_storage));
    }
}

WaitOutcome SemaphoreObject::Wait(std::uint32_t milliseconds)
{
    if (!m_valid) {
        return WaitFailed(EBADF);
    }
    sem_t* const semaphore = Native(m_storage);
    const bool bounded = milliseconds != 0 && milliseconds != INFINITE;
    const timespec deadline = bounded ? MonotonicDeadline(milliseconds) : timespec{};
    const int status = RetryAfterSignal(-1, [&] {
        return AtCancellationPoint([&] { return WaitOnce(semaphore, milliseconds, deadline); });
    });
    if (status == 0) {
        AnnotateAcquire(semaphore);
        return WaitOutcome{WAIT_OBJECT_0, 0};
    }
    if (errno == ETIMEDOUT || errno == EAGAIN) {
        return WaitOutcome{WAIT_TIMEOUT, 0};
    }
    return WaitFailed(errno);
}

bool SemaphoreObject::Release(std::uint32_t amount)
{
    if (!m_valid || amount == 0) {
        errno = m_valid ? EINVAL : EBADF;
        return false;
    }
    sem_t* const semaphore = Native(m_storage);
    const StdLock guard(m_releaseLock);
    int value = 0;
    ::sem_getvalue(semaphore, &value);
    if (amount > kMaximumCount - static_cast<std::uint32_t>(value < 0 ? 0 : value)) {
        errno = EOVERFLOW;
        return false;
    }
    Post(semaphore, amount);
    return true;
}

} // namespace Platform
} // namespace Qor
