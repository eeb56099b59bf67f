// RefCountedObject.h - an intrusive reference count under a mutex, with a wait for zero.
#pragma once

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <cstdint>

namespace Qor {
namespace Core {

// A count that starts at 0. Release never deletes: the owner decides what a count of 0 means. The
// count must be 0 when the object is destroyed; another count is reported as the failed
// assertion "m_refCount == 0" and destruction goes on without waiting.
//
// Thread safety: every access to the count is serialised under the object's own Mutex.
class QORCORE_API RefCountedObject {
public:
    RefCountedObject();
    virtual ~RefCountedObject();
    RefCountedObject(const RefCountedObject&) = delete;
    RefCountedObject& operator=(const RefCountedObject&) = delete;

    // Raises the count by one and returns the new count.
    virtual int AddRef();
    // Lowers the count by one and returns the new count; a count below 0 is reported as the
    // failed assertion "m_refCount >= 0" and kept.
    virtual int Release();

    int GetRefCount() const;

    // Checks the count every `interval` until it is 0 or `total` has passed on the wall clock,
    // sleeping one interval after each check (so at least one), and returns whether it is 0.
    bool PollForZeroRefCount(const Elapse& total, const Elapse& interval);

private:
    Mutex m_mutex;
    std::int32_t m_refCount QOR_GUARDED_BY(m_mutex);
};

} // namespace Core
} // namespace Qor
