// FaultClassify.cpp - fault signals mapped onto the Windows exception codes.
#include "Platform/Posix/FaultClassify.h"

#include <algorithm>
#include <cstdint>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

constexpr greg_t kTRAP_PAGE_FAULT = 14;
constexpr greg_t kTRAP_X87 = 16;
constexpr greg_t kTRAP_SIMD = 19;
// 1 MiB, the least distance below the stack's low end still counted as an overflow: a large frame
// can step over a small guard area.
constexpr std::uintptr_t kOVERFLOW_REACH = 1u << 20;

// Floating-point exception bits (the same in MXCSR and the x87 status word), in decoding order.
struct FloatCode {
    unsigned int bit;
    DWORD code;
};
// The order decides the result when several flags are raised: with 0x04 and 0x02 both set and
// unmasked, 0x04 wins and gives 0xC000008E.
constexpr FloatCode kFLOAT_CODES[] = {
    {0x01, 0xC0000090}, {0x04, 0xC000008E}, {0x02, 0xC000008D},
    {0x08, 0xC0000091}, {0x10, 0xC0000093}, {0x20, 0xC000008F},
};
constexpr DWORD kSTATUS_FLOAT_STACK_CHECK = 0xC0000092;
constexpr DWORD kSTATUS_UNKNOWN_FLOAT = 0xC00002B4;

// The first raised exception whose trap is unmasked; `mask` bits sit 7 above the flags in MXCSR
// and 0 above them in the x87 control word.
DWORD FloatFault(unsigned int flags, unsigned int masks)
{
    for (const FloatCode& entry : kFLOAT_CODES) {
        // The flags are sticky, so one may be left from an earlier masked operation; only an
        // unmasked one can have trapped.
        if ((flags & entry.bit) != 0 && (masks & entry.bit) == 0) {
            return entry.code;
        }
    }
    return kSTATUS_UNKNOWN_FLOAT;
}

DWORD FloatingPointFault(const siginfo_t& info, const ucontext_t& context)
{
    const greg_t trap = context.uc_mcontext.gregs[REG_TRAPNO];
    // Integer faults also arrive as SIGFPE; si_code settles them before any floating-point state
    // is needed.
    if (info.si_code == FPE_INTDIV) {
        return 0xC0000094;
    }
    if (info.si_code == FPE_INTOVF) {
        return 0xC0000095;
    }
    const auto* fpu = context.uc_mcontext.fpregs;
    if (fpu == nullptr) {
        return kSTATUS_UNKNOWN_FLOAT;
    }
    if (trap == kTRAP_X87) {
        const unsigned int status = fpu->swd;
        // A stack fault raises the invalid-operation flag 0x01 as well, so this test must precede
        // FloatFault, which would return 0xC0000090.
        if ((status & 0x01) != 0 && (status & 0x40) != 0 && (fpu->cwd & 0x01) == 0) {
            return kSTATUS_FLOAT_STACK_CHECK;
        }
        return FloatFault(status, fpu->cwd);
    }
    if (trap == kTRAP_SIMD) {
        // With mxcsr 0x1D84 the flag 0x04 is set and the shifted masks are 0x3B, which lack 0x04,
        // so the result is 0xC000008E.
        return FloatFault(fpu->mxcsr, fpu->mxcsr >> 7);
    }
    return kSTATUS_UNKNOWN_FLOAT;
}

// Whether the instruction at `pc` is one only the kernel may run.
bool IsPrivilegedOpcode(const std::uint8_t* pc)
{
    const std::uint8_t first = pc[0];
    if (first == 0xF4 || first == 0xFA || first == 0xFB || (first >= 0xE4 && first <= 0xE7) ||
        (first >= 0xEC && first <= 0xEF)) {
        return true;
    }
    if (first != 0x0F) {
        return false;
    }
    // Read only after 0x0F, since a one-byte instruction may end at the edge of mapped memory.
    const std::uint8_t second = pc[1];
    return second == 0x01 || second == 0x06 || (second >= 0x20 && second <= 0x23) || second == 0x30 ||
           second == 0x32;
}

DWORD SegmentationFault(const siginfo_t& info, const ucontext_t& context, const StackBounds& stack)
{
    // The kernel gives no usable fault address here, so the instruction itself is examined.
    if (info.si_code == SI_KERNEL) {
        const auto* pc = reinterpret_cast<const std::uint8_t*>(context.uc_mcontext.gregs[REG_RIP]);
        return IsPrivilegedOpcode(pc) ? 0xC0000096 : kSTATUS_ACCESS_VIOLATION;
    }
#ifdef SEGV_BNDERR
    if (info.si_code == SEGV_BNDERR) {
        return 0xC000008C;
    }
#endif
    const auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t reach = std::max<std::uintptr_t>(stack.guardSize, kOVERFLOW_REACH);
    // With low 0x7f0000100000, a 4 KiB page and a 1 MiB reach, 0x7f0000000000 to 0x7f0000100fff
    // qualify. Empty bounds fail the first test, so an unknown stack yields an access violation.
    // Adding the reach to the address keeps a small low from wrapping below zero.
    const bool nearStackEnd = stack.high > stack.low && address + reach >= stack.low && address < stack.low + page;
    if (context.uc_mcontext.gregs[REG_TRAPNO] == kTRAP_PAGE_FAULT && nearStackEnd) {
        return kSTATUS_STACK_OVERFLOW;
    }
    return kSTATUS_ACCESS_VIOLATION;
}

} // namespace

// Runs inside the signal handler and only reads its arguments; a signal outside the four cases
// gives 0.
DWORD ClassifyFault(int signal, const siginfo_t& info, const ucontext_t& context, const StackBounds& stack) noexcept
{
    switch (signal) {
    case SIGSEGV:
        return SegmentationFault(info, context, stack);
    case SIGBUS:
        return info.si_code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
        return FloatingPointFault(info, context);
    default:
        return 0;
    }
}

} // namespace Platform
} // namespace Qor
