// SemaphoreObject.h - the stand-in of an unnamed Windows semaphore object.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>
#include <mutex>
#include <semaphore.h>
#include <time.h>

namespace Qor {
namespace Platform {

// A counting semaphore with a maximum count of 2147483647, over a process-private sem_t. Waits
// are cancellation points. Thread-safe.
class QORCORE_INTERNAL SemaphoreObject {
public:
    static constexpr std::uint32_t kMaximumCount = 0x7FFFFFFF;

    // CreateSemaphore: an initial count above the maximum leaves the object invalid (IsValid false).
    explicit SemaphoreObject(std::uint32_t initialCount);
    SemaphoreObject(const SemaphoreObject&) = delete;
    SemaphoreObject& operator=(const SemaphoreObject&) = delete;
    ~SemaphoreObject();

    bool IsValid() const { return m_valid; }

    // WaitForSingleObject: WAIT_OBJECT_0 when a unit was taken, WAIT_TIMEOUT when `milliseconds`
    // (INFINITE: no limit; 0: one try) passed first, WAIT_FAILED with errno set otherwise (EBADF
    // on an invalid object).
    std::uint32_t Wait(std::uint32_t milliseconds);

    // ReleaseSemaphore: adds `amount` units, all or none. False with errno set when the object is
    // invalid (EBADF), `amount` is 0 (EINVAL) or the count would pass the maximum (EOVERFLOW).
    bool Release(std::uint32_t amount);

private:
    int WaitOnce(std::uint32_t milliseconds, const timespec& deadline);

    sem_t m_semaphore;
    bool m_valid;
    std::mutex m_releaseLock; // makes the room check and the posts of one release one step
};

} // namespace Platform
} // namespace Qor
