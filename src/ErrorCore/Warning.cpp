// Warning.cpp - warnings and their raising.
#include "Infrastructure/QorCore/Warning.h"

#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Platform/UpwardCalls.h"

namespace Qor {
namespace Core {

// Raises a warning by recording its context and log name and passing it to the alert services.
// Unlike an error it is not thrown or counted here, and during unload it goes to standard error
// instead of being broadcast.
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
        Platform::CallProvider(&Platform::AlertServices::WriteToStandardError, *this, "Warning During QorCore Shutdown");
        return;
    }
    Platform::CallProvider(&Platform::AlertServices::WarningRaised, *this);
}

} // namespace Core
} // namespace Qor
