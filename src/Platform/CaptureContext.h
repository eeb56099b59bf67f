// CaptureContext.h - the calling function's own registers, captured in its frame.
#pragma once

#include "Platform/ExceptionTypes.h"


namespace Qor {
namespace Platform {

// Fills the control and callee-saved integer registers of `context` (ContextFlags kept) as they
// are at the point of the call in the function this is inlined into: Rip is that point, Rsp and
// Rbp that function's own, so a walk from the context starts in the caller's frame, never in a
// returned one. Always inlined for that reason.
__attribute__((always_inline)) inline void RtlCaptureContext(CONTEXT* context)
{
    DWORD64 rip, rsp, rbp, rbx, r12, r13, r14, r15;
    __asm__ volatile("leaq 0(%%rip), %0" : "=r"(rip));
    __asm__ volatile("movq %%rsp, %0\n\t"
                     "movq %%rbp, %1\n\t"
                     "movq %%rbx, %2\n\t"
                     "movq %%r12, %3\n\t"
                     "movq %%r13, %4\n\t"
                     "movq %%r14, %5\n\t"
                     "movq %%r15, %6\n\t"
                     : "=m"(rsp), "=m"(rbp), "=m"(rbx), "=m"(r12), "=m"(r13), "=m"(r14), "=m"(r15));
    context->Rip = rip;
    context->Rsp = rsp;
    context->Rbp = rbp;
    context->Rbx = rbx;
    context->R12 = r12;
    context->R13 = r13;
    context->R14 = r14;
    context->R15 = r15;
}

} // namespace Platform
} // namespace Qor
