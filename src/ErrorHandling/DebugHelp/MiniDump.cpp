// MiniDump.cpp - minidumps written through the debug-help provider.
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"

#include "ErrorHandling/DebugHelp/DebugHelpCandidates.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Platform/DebugHelpApi.h"
#include "Threads/UnboundedWait.h"

namespace MSWindows {

void DebugHelp::CreateMiniDump(Qor::Core::PathName&, EXCEPTION_POINTERS&, Qor::Core::EDumpPolicy)
{
    Qor::Core::Lock lock(DebugHelpLock(), Qor::Core::UnboundedWait());
    if (m_functions->MiniDumpWriteDump == nullptr) {
        FunctionNotFound("MiniDumpWriteDump").RaiseWarning(QOR_CODE_CONTEXT(), kDebugHelpLogName);
        return;
    }
}

} // namespace MSWindows
