// Warning.h - non-fatal alerts, raised to the alert manager but never thrown.
#pragma once

#include "Infrastructure/QorCore/AlertInfo.h"

namespace Qor {
namespace Core {

// A warning: an alert that is raised but never thrown. While the library unloads it is written to
// standard error instead of being broadcast. Warning classes set eWARNING; a plain Warning keeps
// the default alert's unknown severity.
class QORCORE_API Warning : public AlertInfo {
public:
    Warning();
    Warning(const Warning& other);
    Warning& operator=(const Warning& other);
    ~Warning() override;

    std::string XMLElementName() const override;
    // Records the place and log name and tells the listeners, unless the warning's class has
    // reached its limit. Never throws on behalf of a listener.
    void RaiseWarning(const CodeContext& context, const std::string& logName);
};

} // namespace Core
} // namespace Qor

// Declares a warning class of the warning-class pattern: severity eWARNING and a "Message" built
// from the Boost.Format `messageTemplate` fed with the constructor's arguments in order.
#define QOR_WARNING_CLASS(Name, messageTemplate)                                                    \
    class QORCORE_API Name : public ::Qor::Core::Warning {                                         \
    public:                                                                                        \
        template <class... A> explicit Name(const A&... args)                                      \
        {                                                                                          \
            ComposeMessage(eWARNING, messageTemplate, args...);                                    \
        }                                                                                          \
    }
