// AlertServicesProvider.cpp - the alert manager and the alert output as the raise paths reach them.
#include "Infrastructure/QorCore/AlertManager.h"

#include "ErrorHandling/AlertOutput.h"
#include "Platform/LoadOrder.h"
#include "Platform/UpwardCalls.h"

namespace Qor {
namespace Core {

// Forwards to the published manager, whose own calls follow its slot's withdrawal rule.
class AlertServicesProvider final : public Platform::AlertServices {
public:
    bool ErrorRaised(Error& error, bool offerToHandlers) override
    {
        AlertManager* manager = AlertManager::Instance();
        if (manager == nullptr) {
            return false;
        }
        ::ErrorRaised raised(error);
        manager->Broadcast(raised);
        return offerToHandlers && manager->UseErrorHandler(error);
    }

    void ErrorHandled(Error& error) override
    {
        if (AlertManager* manager = AlertManager::Instance()) {
            ::ErrorHandled handled(error);
            manager->Broadcast(handled);
        }
    }

    void WarningRaised(Warning& warning) override
    {
        AlertManager* manager = AlertManager::Instance();
        if (manager != nullptr && manager->ShouldDoWarningBroadcast(RawTypeName(typeid(warning)))) {
            ::WarningRaised raised(warning);
            manager->Broadcast(raised);
        }
    }

    void WriteToStandardError(const AlertInfo& alert, const std::string& circumstance) override
    {
        WriteAlertToStandardError(alert, circumstance);
    }
};

namespace {

QOR_INIT_FUNCTION(HOOKS) void PublishAlertServices()
{
    Platform::PublishProvider<Platform::AlertServices, AlertServicesProvider>();
}

} // namespace

} // namespace Core
} // namespace Qor
