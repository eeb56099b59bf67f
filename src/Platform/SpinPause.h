// SpinPause.h - the processor's hint inside a spin-wait loop.
#pragma once

namespace Qor {
namespace Platform {

// Tells the processor that the caller spins, easing the pressure on the line it polls.
inline void SpinPause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

} // namespace Platform
} // namespace Qor
