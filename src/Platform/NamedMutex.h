// NamedMutex.h - the stand-in of a named Windows mutex, shared by every process of the user.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/WaitResult.h"

#include <cstdint>
#include <string>

namespace Qor {
namespace Platform {

struct NamedMutexSegment;

// A re-entrant lock shared by all processes that open the same kernel-object name: a robust,
// process-shared, recursive mutex in a shared-memory object private to the user (0600). It is
// owned by a thread; when its owner thread or process ends holding it, the next waiter takes it
// with WAIT_ABANDONED. The object's memory stays mapped for the life of the process, one mapping
// per name, so that the system can always mark a dead owner. Thread-safe.
class QORCORE_INTERNAL NamedMutex {
public:
    // CreateMutex: creates the mutex named `kernelObjectName`, not owned, or opens it when it
    // exists. When the name is refused (too long) or the object cannot be made or opened, the
    // mutex is invalid and errno (the last error) tells why.
    explicit NamedMutex(const std::string& kernelObjectName);
    // CloseHandle: neither releases the mutex nor unmaps its memory.
    ~NamedMutex() = default;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool IsValid() const { return m_segment != nullptr; }
    // Why construction failed (an errno value), or 0.
    int CreationError() const { return m_error; }

    // WaitForSingleObject: WAIT_OBJECT_0 when taken (or taken again by its owner), WAIT_ABANDONED
    // when taken from an owner that ended holding it, WAIT_TIMEOUT when `milliseconds` (INFINITE:
    // no limit; 0: one try) passed first, WAIT_FAILED with the error otherwise, also left in errno.
    WaitOutcome Wait(std::uint32_t milliseconds);

    // ReleaseMutex: gives up one level; false with errno EPERM when the caller is not the owner.
    bool Release();

    // The shared-memory name of a kernel-object name: "/QorCore." followed by the name with every
    // byte outside [A-Za-z0-9._-] written as "%XX". Never used as a path.
    static std::string SharedMemoryName(const std::string& kernelObjectName);

    // Removes the name, so that the next opener creates a fresh object; mappings already made in
    // processes stay. False with errno set when there was nothing to remove or it cannot be removed.
    static bool Remove(const std::string& kernelObjectName);

private:
    NamedMutexSegment* m_segment;
    int m_error;
};

} // namespace Platform
} // namespace Qor
