// ThreadFaults.cpp - the per-thread part of turning machine faults into errors.
#include "Platform/ThreadFaults.h"

#include "Platform/FaultSignals.h"
#include "Platform/UpwardCalls.h"

namespace Qor {
namespace Platform {

void BeginThreadFaultTranslation() noexcept
{
    const SETranslator translator = AskProvider(SETranslator(), &ThreadTranslatorSource::Translator);
    if (translator == nullptr) {
        return;
    }
    InstallFaultSignals();
    InstallThreadAlternateStack();
    _set_se_translator(translator);
}

void EndThreadFaultTranslation() noexcept { FreeThreadAlternateStack(); }

} // namespace Platform
} // namespace Qor
