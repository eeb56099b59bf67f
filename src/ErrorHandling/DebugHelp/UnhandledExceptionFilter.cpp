// UnhandledExceptionFilter.cpp - the minidump and the fatal exit for an unhandled structured exception.
#include "Infrastructure/QorCore/UnhandledExceptionFilter.h"

#include "ErrorHandling/Fatal/FatalError.h"
#include "ErrorHandling/Fatal/TerminateHandler.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Platform/FaultHooks.h"

#include <atomic>
#include <cstdint>

namespace {

const char* const kFilterLogName = "Qor.Core.QorUnhandledExceptionFilter";

// Calls of the filter; never reset.
std::atomic<std::int32_t> g_entries{0};

// The fatal-error directory, or the current one (with the FallbackMinidumpPath warning).
std::string DumpDirectory()
{
    std::string directory;
    if (!Qor::Core::CreateFatalErrorPath(directory)) {
        Qor::Core::PathName current(".\\", Qor::Core::PathName::NT);
        current.ForceAbsolute();
        current.ForceAsDir();
        directory = static_cast<const std::string&>(current);
        MSWindows::FallbackMinidumpPath(directory).RaiseWarning(QOR_CODE_CONTEXT(), kFilterLogName);
    }
    return directory;
}

void WriteDump(Qor::Platform::EXCEPTION_POINTERS* pointers, std::int32_t count)
{
    const boost::shared_ptr<MSWindows::DebugHelp> debugHelp = MSWindows::DebugHelp::Instance();
    if (!debugHelp) {
        MSWindows::DebugHelp::Unavailable("CrashMiniDump.dmp").RaiseWarning(QOR_CODE_CONTEXT(), kFilterLogName);
        return;
    }
    const std::string name = DumpDirectory() + "CrashMiniDump" + (count > 1 ? std::to_string(count) : "") + ".dmp";
    Qor::Core::PathName file(name, Qor::Core::PathName::NT);
    Qor::Core::AlertManager* manager = Qor::Core::AlertManager::Instance();
    const Qor::Core::EDumpPolicy policy = manager != nullptr ? manager->GetDumpPolicy() : Qor::Core::eDUMP_SMALL;
    debugHelp->CreateMiniDump(file, *pointers, policy);
}

} // namespace

long QorUnhandledExceptionFilter(Qor::Platform::EXCEPTION_POINTERS* pointers)
{
    const std::int32_t count = g_entries.fetch_add(1) + 1;
    try {
        if (count - 1 >= Qor::Core::AlertManager::GetMaxFatalErrorReports()) {
            HaltingUncaughtErrorRecursion(count).RaiseWarning(QOR_CODE_CONTEXT(), kFilterLogName);
        } else {
            WriteDump(pointers, count);
        }
    } catch (...) {
        Qor::Platform::RethrowIfCancellation();
    }
    Qor::Core::QorTerminateHandler();
}
