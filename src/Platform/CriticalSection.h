// CriticalSection.h - the re-entrant in-process lock standing in for a Windows critical section.
#pragma once

#include <pthread.h>

namespace Qor {
namespace Platform {

// A recursive pthread mutex: re-entrant for its holder, one Leave per Enter.
class CriticalSection {
public:
    CriticalSection() noexcept;
    ~CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Spins up to 100 attempts, then blocks without limit.
    void Enter() noexcept
    {
        if (!TryEnter()) {
            SpinThenBlock();
        }
    }
    // One attempt without blocking; the holder re-entering succeeds.
    bool TryEnter() noexcept { return pthread_mutex_trylock(&m_mutex) == 0; }
    // Leaves one level; a thread that does not hold it changes nothing.
    void Leave() noexcept { pthread_mutex_unlock(&m_mutex); }
    // Frees the lock; only when nobody holds it or waits for it.
    void Delete() noexcept { pthread_mutex_destroy(&m_mutex); }

private:
    void SpinThenBlock() noexcept;

    pthread_mutex_t m_mutex;
};

} // namespace Platform
} // namespace Qor
