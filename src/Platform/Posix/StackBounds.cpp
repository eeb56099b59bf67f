// StackBounds.cpp - the thread's stack range from its pthread attributes.
#include "Platform/StackBounds.h"

#include <pthread.h>

namespace Qor {
namespace Platform {

namespace {

// Looks up the calling thread's stack range on its first request and answers later requests from a
// thread-local record, so no lock is needed. The flag, not the bounds, marks the record as filled:
// a failed lookup is kept as zeros and not tried again on that thread.
struct BoundsRecord {
    StackBounds bounds;
    bool recorded;
};

thread_local BoundsRecord t_record __attribute__((tls_model("initial-exec"))) = {{0, 0, 0}, false};

StackBounds ReadBounds() noexcept
{
    StackBounds bounds = {0, 0, 0};
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) {
        return bounds;
    }
    void* low = nullptr;
    std::size_t size = 0;
    std::size_t guard = 0;
    if (::pthread_attr_getstack(&attributes, &low, &size) == 0) {
        bounds.low = reinterpret_cast<std::uintptr_t>(low);
        // The pthread address is the lowest one, so high is one past the last byte: low 0x1000
        // with size 0x2000 gives 0x3000.
        bounds.high = bounds.low + size;
    }
    if (::pthread_attr_getguardsize(&attributes, &guard) == 0) {
        bounds.guardSize = guard;
    }
    ::pthread_attr_destroy(&attributes);
    return bounds;
}

} // namespace

const StackBounds& CurrentStackBounds() noexcept
{
    if (!t_record.recorded) {
        t_record.bounds = ReadBounds();
        t_record.recorded = true;
    }
    return t_record.bounds;
}

} // namespace Platform
} // namespace Qor
