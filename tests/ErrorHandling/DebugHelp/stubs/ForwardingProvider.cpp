// ForwardingProvider.cpp - a provider that walks stacks through another loaded provider (named by
// ForwardTo). Built with STUB_RECORDS_VARIABLE_CALLS it also has the variable functions and
// records how the walk calls them; otherwise it lacks them.
#include "Platform/DebugHelpApi.h"
#include "VariableCalls.h"

#include <dlfcn.h>

using namespace Qor::Platform;

// Stands between a stack walk and a second loaded provider: the forwarding exports look up their
// own name in that provider and pass on its arguments and result unchanged. ForwardTo has to run
// first, because the handle starts out null. In the recording build the variable functions answer
// by themselves instead of forwarding, and they share one record and one flag that tie each
// enumeration to the latest SymSetContext.
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void* g_provider = nullptr;

// Looked up afresh on every call, so a later ForwardTo takes effect at once. The provider must
// export every name that is forwarded.
template <class F> F Real(const char* name) { return reinterpret_cast<F>(::dlsym(g_provider, name)); }

} // namespace

// Only the handle is stored; the caller must keep that provider loaded while calls are forwarded.
STUB_EXPORT void ForwardTo(void* provider) { g_provider = provider; }

STUB_EXPORT BOOL StackWalk64(DWORD machine, HANDLE process, HANDLE thread, STACKFRAME64* frame, void* context,
                             ReadProcessMemoryRoutine64 readMemory, FunctionTableAccessRoutine64 functionTable,
                             GetModuleBaseRoutine64 moduleBase, TranslateAddressRoutine64 translate)
{
    return Real<StackWalk64Function>("StackWalk64")(machine, process, thread, frame, context, readMemory, functionTable,
                                                     moduleBase, translate);
}

STUB_EXPORT void* SymFunctionTableAccess64(HANDLE process, DWORD64 base)
{
    return Real<SymFunctionTableAccess64Function>("SymFunctionTableAccess64")(process, base);
}

STUB_EXPORT DWORD64 SymGetModuleBase64(HANDLE process, DWORD64 address)
{
    return Real<SymGetModuleBase64Function>("SymGetModuleBase64")(process, address);
}

STUB_EXPORT BOOL SymGetLineFromAddr64(HANDLE process, DWORD64 address, DWORD* displacement, IMAGEHLP_LINE64* line)
{
    return Real<SymGetLineFromAddr64Function>("SymGetLineFromAddr64")(process, address, displacement, line);
}

STUB_EXPORT BOOL SymGetModuleInfo64(HANDLE process, DWORD64 address, IMAGEHLP_MODULE64* module)
{
    return Real<SymGetModuleInfo64Function>("SymGetModuleInfo64")(process, address, module);
}

STUB_EXPORT BOOL SymGetSymFromAddr64(HANDLE process, DWORD64 address, DWORD64* displacement, IMAGEHLP_SYMBOL64* symbol)
{
    return Real<SymGetSymFromAddr64Function>("SymGetSymFromAddr64")(process, address, displacement, symbol);
}

#ifdef STUB_RECORDS_VARIABLE_CALLS

namespace {

VariableCalls g_calls = {};
// Result of the latest SymSetContext. It starts false, so enumerating before any context was set
// counts as malformed.
bool g_contextSet = false;

} // namespace

// Gives the live record, not a copy, so later calls keep changing what the caller sees.
STUB_EXPORT VariableCalls* RecordedVariableCalls() { return &g_calls; }

STUB_EXPORT BOOL SymSetContext(HANDLE, IMAGEHLP_STACK_FRAME* frame, void* context)
{
    const int call = g_calls.setContexts++;
    // Calls past the 256th are still counted, but their offsets are dropped.
    if (call < 256) {
        // Zero stands for a call with a null frame or an unexpected context.
        g_calls.instructionOffsets[call] = frame != nullptr && context == nullptr ? frame->InstructionOffset : 0;
    }
    // Calls 0, 2 and 4 succeed, 1 and 3 fail.
    g_contextSet = call % 2 == 0;
    return g_contextSet ? kTRUE : kFALSE;
}

// Hands one symbol whose type no provider knows to the callback.
STUB_EXPORT BOOL SymEnumSymbols(HANDLE, DWORD64 base, const char* mask, SymEnumSymbolsCallback callback, void* context)
{
    ++g_calls.enumerations;
    if (base != 0 || mask != nullptr || callback == nullptr || context == nullptr || !g_contextSet) {
        ++g_calls.malformedEnumerations;
        return kFALSE;
    }
    union {
        SYMBOL_INFO info;
        char bytes[sizeof(SYMBOL_INFO) + 8];
    } symbol = {};
    symbol.info.SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol.info.TypeIndex = 0x7fffffff;
    symbol.info.ModBase = 0x1000;
    // A false return asks for the enumeration to stop. It is only counted, as there is no second
    // symbol to withhold.
    if (!callback(&symbol.info, sizeof symbol.info, context)) {
        ++g_calls.callbacksStopping;
    }
    return kTRUE;
}

STUB_EXPORT BOOL SymGetTypeInfo(HANDLE, DWORD64, DWORD, int, void*) { return kFALSE; }

#endif
