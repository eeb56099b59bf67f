// SemaphoreObject.h - the stand-in of an unnamed Windows semaphore object.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/StdMutex.h"
#include "Platform/WaitResult.h"

#include <cstdint>

namespace Qor {
namespace Platform {

// A counting semaphore with a maximum count of 2147483647, over a process-private system
// semaphore kept in place in the object. Waits are cancellation points. Thread-safe.
class QORCORE_INTERNAL SemaphoreObject {
public:
    static constexpr std::uint32_t kMaximumCount = 0x7FFFFFFF;
    static constexpr unsigned kStorageSize = 32;
    static constexpr unsigned kStorageAlignment = 8;

    // CreateSemaphore: an initial count above the maximum leaves the object invalid (IsValid false).
    explicit SemaphoreObject(std::uint32_t initialCount);
    SemaphoreObject(const SemaphoreObject&) = delete;
    SemaphoreObject& operator=(const SemaphoreObject&) = delete;
    ~SemaphoreObject();

    bool IsValid() const { return m_valid; }

    // WaitForSingleObject: WAIT_OBJECT_0 when a unit was taken, WAIT_TIMEOUT when `milliseconds`
    // (INFINITE: no limit; 0: one try) passed first, WAIT_FAILED with the error otherwise (EBADF
    // on an invalid object).
    WaitOutcome Wait(std::uint32_t milliseconds);

    // ReleaseSemaphore: adds `amount` units, all or none. False with errno set when the object is
    // invalid (EBADF), `amount` is 0 (EINVAL) or the count would pass the maximum (EOVERFLOW).
    bool Release(std::uint32_t amount);

private:
    alignas(kStorageAlignment) unsigned char m_storage[kStorageSize];
    bool m_valid;
    StdMutex m_releaseLock; // makes the room check and the posts of one release one step
};

} // namespace Platform
} // namespace Qor
