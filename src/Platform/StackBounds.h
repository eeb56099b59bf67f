// StackBounds.h - the calling thread's stack range, recorded once per thread.
#pragma once

#include <cstdint>

namespace Qor {
namespace Platform {

// [low, high) of a thread's stack; empty (low == high) when it cannot be read.
struct StackBounds {
    std::uintptr_t low;
    std::uintptr_t high;
    std::uintptr_t guardSize;
    bool Contains(std::uintptr_t address, std::uintptr_t length) const
    {
        return address >= low && address < high && high - address >= length;
    }
};

// The calling thread's bounds, read on its first call and kept in a trivially destructible
// thread-local record; reading them later never allocates.
const StackBounds& CurrentStackBounds() noexcept;

} // namespace Platform
} // namespace Qor
