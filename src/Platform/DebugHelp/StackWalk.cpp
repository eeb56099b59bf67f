// StackWalk.cpp - the provider's stack walk: libdw unwinds once, each call hands back one frame.
#include "Platform/DebugHelp/ProviderState.h"
#include "Platform/StackBounds.h"

#include <sys/uio.h>
#include <unistd.h>


namespace Qor {
namespace DebugHelp {

using namespace Platform;

namespace {

constexpr std::size_t kMaxFrames = 1024;
// The DWARF numbers of the registers handed back in the context.
constexpr unsigned kRbx = 3, kRbp = 6, kRsp = 7, kR12 = 12, kR13 = 13, kR14 = 14, kR15 = 15;

// The walking thread's stack is read directly; anything else (an alternate signal stack, a
// stale pointer) through a checked read that fails instead of faulting. The direct read may touch
// slots of other frames that AddressSanitizer keeps poisoned, so it is not instrumented.
__attribute__((no_sanitize("address"))) bool ReadWordOfProcess(Dwarf_Addr address, Dwarf_Word* result)
{
    if (CurrentStackBounds().Contains(address, sizeof *result)) {
        *result = *reinterpret_cast<const volatile Dwarf_Word*>(address);
        return true;
    }
    iovec local = {result, sizeof *result};
    iovec remote = {reinterpret_cast<void*>(address), sizeof *result};
    return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(sizeof *result);
}

bool ReadMemory(Dwfl*, Dwarf_Addr address, Dwarf_Word* result, void*) { return ReadWordOfProcess(address, result); }

pid_t NextThread(Dwfl*, void* state, void** threadArgument)
{
    if (*threadArgument != nullptr) {
        return 0;
    }
    *threadArgument = state;
    return ::gettid();
}

bool GetThread(Dwfl*, pid_t tid, void* state, void** threadArgument)
{
    *threadArgument = state;
    return tid == ::gettid();
}

FrameRegisters InitialRegisters(const CONTEXT& c)
{
    return {{c.Rax, c.Rdx, c.Rcx, c.Rbx, c.Rsi, c.Rdi, c.Rbp, c.Rsp, c.R8, c.R9, c.R10, c.R11, c.R12, c.R13, c.R14,
             c.R15, c.Rip},
            (1u << FrameRegisters::kCount) - 1};
}

bool SetInitialRegisters(Dwfl_Thread* thread, void* threadArgument)
{
    const CONTEXT& c = *static_cast<ProviderState*>(threadArgument)->initialContext;
    const FrameRegisters initial = InitialRegisters(c);
    if (!::dwfl_thread_state_registers(thread, 0, FrameRegisters::kCount, initial.values)) {
        return false;
    }
    ::dwfl_thread_state_register_pc(thread, c.Rip);
    return true;
}

int KeepFrame(Dwfl_Frame* frame, void* argument)
{
    auto& frames = *static_cast<std::vector<WalkFrame>*>(argument);
    WalkFrame kept = {};
    if (!::dwfl_frame_pc(frame, &kept.pc, &kept.activation)) {
        return DWARF_CB_ABORT;
    }
    for (unsigned number = 0; number < FrameRegisters::kCount; ++number) {
        if (::dwfl_frame_reg(frame, number, &kept.registers.values[number]) == 0) {
            kept.registers.set |= 1u << number;
        } else {
            kept.registers.values[number] = 0;
        }
    }
    frames.push_back(kept);
    return frames.size() < kMaxFrames ? DWARF_CB_OK : DWARF_CB_ABORT;
}

// Walks through the kept steps when every pc of the stack has one; otherwise libdw walks, and the
// steps of its frames are kept for the next walk.
void Unwind(ProviderState& state, const CONTEXT& context)
{
    state.frames.clear();
    if (state.steps.Walk(InitialRegisters(context), kMaxFrames, ReadWordOfProcess, state.frames)) {
        return;
    }
    state.frames.clear();
    state.initialContext = &context;
    ::dwfl_getthread_frames(state.dwfl, ::gettid(), KeepFrame, &state.frames);
    state.initialContext = nullptr;
    state.steps.Learn(state.dwfl, state.frames, ReadWordOfProcess);
}

void SetAddress(ADDRESS64& address, DWORD64 offset)
{
    address.Offset = offset;
    address.Segment = 0;
    address.Mode = AddrModeFlat;
}

// Hands back frame `index`: its lookup address (the pc of the interrupted frame, one byte before
// the return address of a caller, so that calls ending a block or a noreturn call are attributed
// to the calling line), its frame address (the caller's stack pointer) and its stack pointer.
void HandBack(const std::vector<WalkFrame>& frames, std::size_t index, STACKFRAME64& frame, CONTEXT* context)
{
    const WalkFrame& current = frames[index];
    const DWORD64 lookup = current.activation ? current.pc : current.pc - 1;
    SetAddress(frame.AddrPC, lookup);
    SetAddress(frame.AddrReturn, index + 1 < frames.size() ? frames[index + 1].pc : 0);
    SetAddress(frame.AddrFrame, index + 1 < frames.size() ? frames[index + 1].registers.Get(kRsp) : 0);
    const FrameRegisters& registers = current.registers;
    SetAddress(frame.AddrStack, registers.Get(kRsp));
    frame.Reserved[0] = index + 1;
    if (context != nullptr) {
        context->Rip = current.pc;
        context->Rsp = registers.Get(kRsp);
        context->Rbp = registers.Get(kRbp);
        context->Rbx = registers.Get(kRbx);
        context->R12 = registers.Get(kR12);
        context->R13 = registers.Get(kR13);
        context->R14 = registers.Get(kR14);
        context->R15 = registers.Get(kR15);
    }
}

const Dwfl_Thread_Callbacks kThreadCallbacks = {NextThread, GetThread, ReadMemory, SetInitialRegisters, nullptr, nullptr};

} // namespace

const Dwfl_Thread_Callbacks& ThreadCallbacks() { return kThreadCallbacks; }

} // namespace DebugHelp
} // namespace Qor

using namespace Qor::Platform;

extern "C" {

// The machine, process and thread are those of the calling thread; the routines are not called,
// the walk reads its own memory and modules.
__attribute__((visibility("default"))) BOOL StackWalk64(DWORD machine, HANDLE, HANDLE, STACKFRAME64* frame, void* context,
                                                        ReadProcessMemoryRoutine64, FunctionTableAccessRoutine64,
                                                        GetModuleBaseRoutine64, TranslateAddressRoutine64)
{
    auto& state = Qor::DebugHelp::State();
    if (machine != kIMAGE_FILE_MACHINE_AMD64 || frame == nullptr || context == nullptr) {
        return kFALSE;
    }
    auto* registers = static_cast<CONTEXT*>(context);
    if (frame->Reserved[0] == 0) {
        if (!Qor::DebugHelp::RefreshModules(state)) {
            return kFALSE;
        }
        Qor::DebugHelp::Unwind(state, *registers);
    }
    const std::size_t index = frame->Reserved[0];
    if (index >= state.frames.size()) {
        return kFALSE;
    }
    Qor::DebugHelp::HandBack(state.frames, index, *frame, registers);
    return kTRUE;
}

} // extern "C"
