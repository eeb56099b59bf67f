// Warning.cpp - warnings and their raising.
#include "Infrastructure/QorCore/Warning.h"

#include "ErrorHandling/AlertOutput.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/ProcessFlags.h"

namespace Qor {
namespace Core {

Warning::Warning() = default;
Warning::Warning(const Warning& other) = default;
Warning& Warning::operator=(const Warning& other) = default;
Warning::~Warning() = default;

std::string Warning::XMLElementName() const { return "Warning"; }

void Warning::RaiseWarning(const CodeContext& context, const std::string& logName)
{
    PushContext(context);
    SetData(sLOG_NAME, logName);
    if (IsUnloading()) {
        WriteAlertToStandardError(*this, "Warning During QorCore Shutdown");
        return;
    }
    AlertManager* manager = AlertManager::Instance();
    if (manager != nullptr && manager->ShouldDoWarningBroadcast(RawTypeName(typeid(*this)))) {
        ::WarningRaised raised(*this);
        manager->Broadcast(raised);
    }
}

} // namespace Core
} // namespace Qor
