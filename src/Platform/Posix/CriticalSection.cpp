// CriticalSection.cpp - the critical section as a recursive pthread mutex, with a short spin before
// blocking.
#include "Platform/CriticalSection.h"

#include <new>
#include <pthread.h>

namespace Qor {
namespace Platform {

namespace {

static_assert(sizeof(pthread_mutex_t) <= CriticalSection::kStorageSize
                  && alignof(pthread_mutex_t) <= CriticalSection::kStorageAlignment,
              "the critical section keeps its pthread mutex in place");

constexpr int kSpinCount = 100;

inline void CpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

pthread_mutex_t* Native(unsigned char* storage) noexcept
{
    return std::launder(reinterpret_cast<pthread_mutex_t*>(storage));
}

} // namespace

CriticalSection::CriticalSection() noexcept
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (m_storage) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void CriticalSection::Enter() noexcept
{
    for (int spin = 0; spin < kSpinCount; ++spin) {
        if (TryEnter()) {
            return;
        }
        CpuRelax();
    }
    pthread_mutex_lock(Native(m_storage));
}

bool CriticalSection::TryEnter() noexcept { return pthread_mutex_trylock(Native(m_storage)) == 0; }

void CriticalSection::Leave() noexcept { pthread_mutex_unlock(Native(m_storage)); }

void CriticalSection::Delete() noexcept { pthread_mutex_destroy(Native(m_storage)); }

} // namespace Platform
} // namespace Qor
