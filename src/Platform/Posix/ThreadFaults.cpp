// ThreadFaults.cpp - the per-thread part of turning machine faults into errors.
#include "Platform/ThreadFaults.h"

#include "Platform/FaultSignals.h"

#include <atomic>

namespace Qor {
namespace Platform {

namespace {

std::atomic<SETranslator> g_threadTranslator{nullptr};

} // namespace

void SetThreadTranslator(SETranslator translator) noexcept { g_threadTranslator.store(translator); }

void BeginThreadFaultTranslation() noexcept
{
    const SETranslator translator = g_threadTranslator.load();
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
