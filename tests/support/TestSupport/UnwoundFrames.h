// UnwoundFrames.h - lets a cancelled test thread end cleanly under AddressSanitizer.
#pragma once

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace TestSupport {

// A cancelled thread unwinds without ending the frames it leaves, so AddressSanitizer keeps the
// marks of their locals; the thread's exit code then runs on that memory. Placed in the thread's
// outermost frame, this clears the marks below it once the unwinding has reached it.
struct ClearsUnwoundFrames {
    ~ClearsUnwoundFrames()
    {
#if defined(__SANITIZE_ADDRESS__)
        constexpr std::uintptr_t kUnwoundBytes = 256 * 1024;
        const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        __asan_unpoison_memory_region(reinterpret_cast<void*>(here - kUnwoundBytes), kUnwoundBytes);
#endif
    }
};

} // namespace TestSupport
