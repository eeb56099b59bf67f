// UpwardCalls.cpp - the substitution of a hook's provider for tests.
#include "Platform/UpwardCalls.h"

namespace Qor {
namespace Platform {

// Forwards a substitution to the slot of the hook named by the template argument and hands back
// the slot's answer, keeping no state here.
template <class Hook> Hook* SubstituteProvider(Hook* substitute) noexcept
{
    return ServiceSlot<Hook>::Substitute(substitute);
}

// The header only declares the template, so each hook needs its own instantiation here; a call for
// an unlisted hook would compile but fail to link.
template AlertServices* SubstituteProvider(AlertServices*) noexcept;
template CallStackSource* SubstituteProvider(CallStackSource*) noexcept;
template TimeStampSource* SubstituteProvider(TimeStampSource*) noexcept;
template ProcessFactsSource* SubstituteProvider(ProcessFactsSource*) noexcept;
template LogSink* SubstituteProvider(LogSink*) noexcept;
template FaultServices* SubstituteProvider(FaultServices*) noexcept;
template ThreadTranslatorSource* SubstituteProvider(ThreadTranslatorSource*) noexcept;
template ProcessExit* SubstituteProvider(ProcessExit*) noexcept;

} // namespace Platform
} // namespace Qor
