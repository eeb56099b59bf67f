// CriticalSection.h - the re-entrant in-process lock standing in for a Windows critical section.
#pragma once

#include "Infrastructure/QorCore/Export.h"

namespace Qor {
namespace Platform {

// Re-entrant for its holder, one Leave per Enter. The system lock lives in place in the object.
class QORCORE_INTERNAL CriticalSection {
public:
    static constexpr unsigned kStorageSize = 40;
    static constexpr unsigned kStorageAlignment = 8;

    CriticalSection() noexcept;
    ~CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Spins up to 100 attempts, then blocks without limit.
    void Enter() noexcept;
    // One attempt without blocking; the holder re-entering succeeds.
    bool TryEnter() noexcept;
    // Leaves one level; a thread that does not hold it changes nothing.
    void Leave() noexcept;
    // Frees the lock; only when nobody holds it or waits for it.
    void Delete() noexcept;

private:
    alignas(kStorageAlignment) unsigned char m_storage[kStorageSize];
};

} // namespace Platform
} // namespace Qor
