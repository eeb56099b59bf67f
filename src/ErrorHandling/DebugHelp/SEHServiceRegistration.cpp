// SEHServiceRegistration.cpp - gives fault translation the walk from a context and the filter, and
// the unload the release of the instance.
#include "ErrorHandling/DebugHelp/DebugHelpCandidates.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/UnhandledExceptionFilter.h"
#include "Platform/LoadOrder.h"
#include "Platform/UpwardCalls.h"

namespace Qor {
namespace Core {

namespace {

class FaultServicesProvider final : public Platform::FaultServices {
public:
    AlertInfo::ContextStackPtr CallStackFromFault(Platform::EXCEPTION_POINTERS& pointers, int maxDepth) override
    {
        const boost::shared_ptr<MSWindows::DebugHelp> debugHelp = MSWindows::DebugHelp::Instance();
        return debugHelp ? debugHelp->CreateCallStack(pointers, maxDepth) : AlertInfo::ContextStackPtr();
    }
    Platform::TopLevelExceptionFilter ExceptionFilter() override { return &QorUnhandledExceptionFilter; }
    void ReleaseDebugHelp() override { MSWindows::WithdrawDebugHelp(); }
};

QOR_INIT_FUNCTION(HOOKS) void PublishFaultServices()
{
    Platform::PublishProvider<Platform::FaultServices, FaultServicesProvider>();
}

} // namespace

} // namespace Core
} // namespace Qor
