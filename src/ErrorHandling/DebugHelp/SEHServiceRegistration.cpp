// SEHServiceRegistration.cpp - gives fault translation the walk from a context and the filter, and
// the unload the release of the instance.
#include "ErrorHandling/DebugHelp/DebugHelpCandidates.h"
#include "ErrorHandling/SEHServices.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/UnhandledExceptionFilter.h"
#include "Platform/LoadOrder.h"

namespace Qor {
namespace Core {

namespace {

AlertInfo::ContextStackPtr WalkFromFault(Platform::EXCEPTION_POINTERS& pointers, int maxDepth)
{
    const boost::shared_ptr<MSWindows::DebugHelp> debugHelp = MSWindows::DebugHelp::Instance();
    return debugHelp ? debugHelp->CreateCallStack(pointers, maxDepth) : AlertInfo::ContextStackPtr();
}

QOR_INIT_FUNCTION(LOCKS) void RegisterSEHServices()
{
    InstallSEHServices(&WalkFromFault, &QorUnhandledExceptionFilter, &MSWindows::WithdrawDebugHelp);
}

} // namespace

} // namespace Core
} // namespace Qor
