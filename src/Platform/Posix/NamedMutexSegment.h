// NamedMutexSegment.h - the layout of a named mutex's shared-memory object.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace Qor {
namespace Platform {

// The shared memory of one named mutex. A new object is all zeros (kNew); the process that sets
// the mutex up first marks the state as its own (Initialising(pid)), then writes the fields and
// publishes kReady. Openers use the mutex only once they see kReady with matching fields.
struct NamedMutexSegment {
    static constexpr std::uint32_t kMagic = 0x4D4E4351; // "QCNM"
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::uint64_t kNew = 0;
    static constexpr std::uint64_t kReady = 1;
    static constexpr std::uint64_t kInitialisingTag = 2;

    static constexpr std::uint64_t Initialising(std::uint32_t pid)
    {
        return (static_cast<std::uint64_t>(pid) << 32) | kInitialisingTag;
    }
    static constexpr bool IsInitialising(std::uint64_t state) { return (state & 0xFFFFFFFFu) == kInitialisingTag; }
    static constexpr std::uint32_t InitialiserOf(std::uint64_t state) { return static_cast<std::uint32_t>(state >> 32); }

    std::atomic<std::uint64_t> state;
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t size;
    pthread_mutex_t mutex;
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the state word is shared between processes");

} // namespace Platform
} // namespace Qor
