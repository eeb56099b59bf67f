// FaultClassify.h - the structured-exception code of a synchronous fault signal.
#pragma once

#include "Platform/StackBounds.h"
#include "Platform/WinTypes.h"

#include <csignal>
#include <ucontext.h>

namespace Qor {
namespace Platform {

constexpr DWORD kSTATUS_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD kSTATUS_STACK_OVERFLOW = 0xC00000FD;

// The code of the fault `signal` described by `info` in the interrupted `context`; `stack` is the
// faulting thread's stack when it is known (empty otherwise), to tell an overflow from an access
// violation.
DWORD ClassifyFault(int signal, const siginfo_t& info, const ucontext_t& context, const StackBounds& stack) noexcept;

} // namespace Platform
} // namespace Qor
