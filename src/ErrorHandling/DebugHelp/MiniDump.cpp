// MiniDump.cpp - minidumps written through the debug-help provider.
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"

#include "ErrorHandling/DebugHelp/DebugHelpCandidates.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/WindowsErrorMessage.h"
#include "Platform/DebugHelpApi.h"
#include "Platform/DumpFile.h"
#include "Platform/HostPath.h"
#include "Platform/MiniDumpTypes.h"
#include "Platform/ProcessInfo.h"
#include "Platform/ThreadId.h"
#include "Threads/UnboundedWait.h"

namespace MSWindows {

namespace {

// Writes a minidump of the current process to a given file through the provider's
// MiniDumpWriteDump. CreateMiniDump holds the debug-help lock throughout, opens the file, and has
// the policy turned into a dump type plus the decision whether a callback goes along. The provider
// then calls MiniDumpCallback during the write, which gets the policy back through its parameter
// and thins out the modules of small dumps.
struct DumpChoice {
    Qor::Platform::DWORD type;
    bool withCallback;
};

DumpChoice ChooseDump(Qor::Core::EDumpPolicy policy)
{
    switch (policy) {
    case Qor::Core::eDUMP_SMALL:
        return {Qor::Platform::kMiniDumpSmall, true};
    case Qor::Core::eDUMP_MEDIUM:
        return {Qor::Platform::kMiniDumpMedium, true};
    case Qor::Core::eDUMP_FULL:
        return {Qor::Platform::kMiniDumpFull, false};
    // Any other policy value still yields a dump, of the normal type and without the callback.
    default:
        return {Qor::Platform::kMiniDumpNormal, false};
    }
}

} // namespace

Qor::Platform::BOOL MiniDumpCallback(void* param, const MINIDUMP_CALLBACK_INPUT* input, MINIDUMP_CALLBACK_OUTPUT* output)
{
    if (input == nullptr || output == nullptr) {
        return Qor::Platform::kFALSE;
    }
    if (input->CallbackType == Qor::Platform::kModuleCallback) {
        // The parameter is the policy's number stored in the pointer itself, as CreateMiniDump
        // packs it; it must not be dereferenced.
        const auto policy = static_cast<Qor::Core::EDumpPolicy>(reinterpret_cast<std::intptr_t>(param));
        // In a small dump a module that no dumped memory refers to loses its write-module flag.
        // Returning true still keeps the module in the list; other policies leave the flags
        // unchanged.
        if (policy == Qor::Core::eDUMP_SMALL && (output->ModuleWriteFlags & Qor::Platform::kModuleReferencedByMemory) == 0) {
            output->ModuleWriteFlags &= ~Qor::Platform::kModuleWriteModule;
        }
        return Qor::Platform::kTRUE;
    }
    // Accepts the callback kinds numbered up to include-module and declines the later ones.
    return input->CallbackType <= Qor::Platform::kIncludeModuleCallback ? Qor::Platform::kTRUE : Qor::Platform::kFALSE;
}

void DebugHelp::CreateMiniDump(Qor::Core::PathName& file, EXCEPTION_POINTERS& pointers, Qor::Core::EDumpPolicy policy)
{
    const DebugHelpCall call(this);
    if (!call) {
        return;
    }
    Qor::Core::Lock lock(DebugHelpLock(), Qor::Core::UnboundedWait());
    if (m_functions->MiniDumpWriteDump == nullptr) {
        FunctionNotFound("MiniDumpWriteDump").RaiseWarning(QOR_CODE_CONTEXT(), kDebugHelpLogName);
        return;
    }
    const std::string& path = static_cast<const std::string&>(file);
    const std::optional<std::string> host = Qor::Platform::ToHostPath(path, Qor::Platform::EPathSyntax::eNT);
    // When the path has no host translation, it is used as given.
    Qor::Platform::DumpFile dump(host ? *host : path);
    if (dump.Handle() == nullptr) {
        CreateMiniDumpFileFailed(path, GetLastErrorMessage()).RaiseWarning(QOR_CODE_CONTEXT(), kDebugHelpLogName);
        return;
    }
    // Names the calling thread as the one that raised the exception, so this must run on the
    // faulting thread for the dump to show the right one.
    Qor::Platform::MINIDUMP_EXCEPTION_INFORMATION exception = {Qor::Platform::CurrentThreadId(), &pointers, Qor::Platform::kTRUE};
    const DumpChoice choice = ChooseDump(policy);
    Qor::Platform::MINIDUMP_CALLBACK_INFORMATION callback = {
        &MiniDumpCallback, reinterpret_cast<void*>(static_cast<std::intptr_t>(policy))};
    m_functions->MiniDumpWriteDump(m_process, Qor::Platform::ProcessId(), dump.Handle(), choice.type, &exception,
                                   nullptr, choice.withCallback ? &callback : nullptr);
    dump.Close();
}

} // namespace MSWindows
