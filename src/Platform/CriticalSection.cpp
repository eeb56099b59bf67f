// CriticalSection.cpp - recursive pthread mutex with a short spin before blocking.
#include "Platform/CriticalSection.h"

namespace Qor {
namespace Platform {

namespace {

// Builds a recursive mutex and takes it under contention, spinning briefly before the thread
// blocks. The spin bounds the busy wait to 99 attempts. A thread that gets the lock while spinning
// avoids the blocking call.
constexpr int kSpinCount = 100;

inline void CpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

CriticalSection::CriticalSection() noexcept
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so the holder can lock again without deadlock.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void CriticalSection::SpinThenBlock() noexcept
{
    for (int spin = 1; spin < kSpinCount; ++spin) {
        CpuRelax();
        if (TryEnter()) {
            return;
        }
    }
    pthread_mutex_lock(&m_mutex);
}

} // namespace Platform
} // namespace Qor
