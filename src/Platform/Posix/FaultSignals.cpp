// FaultSignals.cpp - the handler that turns fault signals into structured exceptions.
#include "Platform/FaultSignals.h"

#include "Platform/ExceptionTypes.h"
#include "Platform/FaultHooks.h"
#include "Platform/LoadOrder.h"
#include "Platform/Posix/FaultClassify.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <ucontext.h>
#include <xmmintrin.h>

namespace Qor {
namespace Platform {

namespace {

constexpr int kFAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr DWORD kCONTEXT_FULL_FLOAT = 0x10000B;
// The exception flags of MXCSR.
constexpr unsigned int kMXCSR_FLAGS = 0x3F;

// The actions the handler replaced; put back when the library unloads.
class SavedActions {
public:
    ~SavedActions() { Restore(); }
    void Install(void (*handler)(int, siginfo_t*, void*)) noexcept
    {
        struct sigaction action = {};
        action.sa_sigaction = handler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kFAULT_SIGNALS); ++i) {
            ::sigaction(kFAULT_SIGNALS[i], &action, &m_previous[i]);
        }
        m_installed.store(true);
    }
    void Restore() noexcept
    {
        if (m_installed.exchange(false)) {
            for (std::size_t i = 0; i < std::size(kFAULT_SIGNALS); ++i) {
                ::sigaction(kFAULT_SIGNALS[i], &m_previous[i], nullptr);
            }
        }
    }
    const struct sigaction* Previous(int signal) const noexcept
    {
        for (std::size_t i = 0; i < std::size(kFAULT_SIGNALS); ++i) {
            if (kFAULT_SIGNALS[i] == signal) {
                return &m_previous[i];
            }
        }
        return nullptr;
    }

private:
    struct sigaction m_previous[std::size(kFAULT_SIGNALS)] = {};
    std::atomic<bool> m_installed{false};
};

SavedActions g_saved QOR_INIT(LOCKS);
std::once_flag g_installOnce;

void FillContext(const ucontext_t& uc, CONTEXT& context) noexcept
{
    const greg_t* r = uc.uc_mcontext.gregs;
    context.ContextFlags = kCONTEXT_FULL_FLOAT;
    context.Rax = r[REG_RAX];
    context.Rcx = r[REG_RCX];
    context.Rdx = r[REG_RDX];
    context.Rbx = r[REG_RBX];
    context.Rsp = r[REG_RSP];
    context.Rbp = r[REG_RBP];
    context.Rsi = r[REG_RSI];
    context.Rdi = r[REG_RDI];
    context.R8 = r[REG_R8];
    context.R9 = r[REG_R9];
    context.R10 = r[REG_R10];
    context.R11 = r[REG_R11];
    context.R12 = r[REG_R12];
    context.R13 = r[REG_R13];
    context.R14 = r[REG_R14];
    context.R15 = r[REG_R15];
    context.Rip = r[REG_RIP];
    context.EFlags = static_cast<DWORD>(r[REG_EFL]);
    if (uc.uc_mcontext.fpregs != nullptr) {
        std::memcpy(context.FltSave, uc.uc_mcontext.fpregs, sizeof context.FltSave);
        context.MxCsr = uc.uc_mcontext.fpregs->mxcsr;
    }
}

void FillRecord(const siginfo_t& info, const ucontext_t& uc, DWORD code, EXCEPTION_RECORD& record) noexcept
{
    record.ExceptionCode = code;
    record.ExceptionAddress = reinterpret_cast<void*>(uc.uc_mcontext.gregs[REG_RIP]);
    if (code != kSTATUS_ACCESS_VIOLATION) {
        return;
    }
    const greg_t error = uc.uc_mcontext.gregs[REG_ERR];
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = (error & 0x10) != 0 ? 8 : (error & 0x2) != 0 ? 1 : 0;
    record.ExceptionInformation[1] =
        info.si_code == SI_KERNEL ? ~std::uintptr_t(0) : reinterpret_cast<std::uintptr_t>(info.si_addr);
}

// The kernel runs the handler with a fresh floating-point state: the faulting code's control
// words (trap masks, rounding) and MXCSR flags are put back.
void RestoreFloatControl(const ucontext_t& uc) noexcept
{
    if (uc.uc_mcontext.fpregs == nullptr) {
        return;
    }
    _mm_setcsr(uc.uc_mcontext.fpregs->mxcsr);
    const unsigned short controlWord = uc.uc_mcontext.fpregs->cwd;
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
}

void Unblock(int signal) noexcept
{
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// No translator took the fault and no filter is set: the action from before, or the default one,
// under which the faulting instruction runs again and ends the process.
void ChainToPrevious(int signal, siginfo_t* info, void* uc) noexcept
{
    const struct sigaction* previous = g_saved.Previous(signal);
    if (previous != nullptr && (previous->sa_flags & SA_SIGINFO) != 0 && previous->sa_sigaction != nullptr) {
        previous->sa_sigaction(signal, info, uc);
        return;
    }
    if (previous != nullptr && previous->sa_handler != SIG_DFL && previous->sa_handler != SIG_IGN) {
        previous->sa_handler(signal);
        return;
    }
    ::signal(signal, SIG_DFL);
}

void OnFault(int signal, siginfo_t* info, void* raw)
{
#if defined(__SANITIZE_ADDRESS__)
    // The kernel puts the handler's frame below the faulting frame, on memory whose marks may be
    // left from frames an earlier fault's throw unwound: AddressSanitizer is told they are gone.
    __asan_handle_no_return();
#endif
    const ucontext_t& uc = *static_cast<const ucontext_t*>(raw);
    const SETranslator translator = CurrentSETranslator();
    const StackBounds noBounds = {0, 0, 0};
    const DWORD code = ClassifyFault(signal, *info, uc, translator != nullptr ? CurrentStackBounds() : noBounds);
    CONTEXT context = {};
    EXCEPTION_RECORD record = {};
    FillContext(uc, context);
    FillRecord(*info, uc, code, record);
    EXCEPTION_POINTERS pointers = {&record, &context};
    Unblock(signal);
    RestoreFloatControl(uc);
    if (translator != nullptr) {
        translator(code, &pointers);
    }
    if (const TopLevelExceptionFilter filter = CurrentUnhandledExceptionFilter()) {
        filter(&pointers);
        ::signal(signal, SIG_DFL);
        return;
    }
    ChainToPrevious(signal, info, raw);
}

} // namespace

void InstallFaultSignals() noexcept
{
    std::call_once(g_installOnce, [] { g_saved.Install(&OnFault); });
}

unsigned int _clearfp() noexcept
{
    unsigned short status = 0;
    __asm__ volatile("fnstsw %0" : "=m"(status));
    __asm__ volatile("fnclex");
    _mm_setcsr(_mm_getcsr() & ~kMXCSR_FLAGS);
    return status;
}

} // namespace Platform
} // namespace Qor
