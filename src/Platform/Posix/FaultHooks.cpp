// FaultHooks.cpp - the slots of the translator, the top-level filter and the error mode.
#include "Platform/FaultHooks.h"

#include <atomic>

namespace Qor {
namespace Platform {

namespace {

// Initial-exec: reading it never allocates, not even on a thread's first access.
thread_local SETranslator t_translator __attribute__((tls_model("initial-exec"))) = nullptr;
std::atomic<TopLevelExceptionFilter> g_filter{nullptr};
std::atomic<unsigned int> g_errorMode{0};

} // namespace

SETranslator _set_se_translator(SETranslator translator) noexcept
{
    const SETranslator previous = t_translator;
    t_translator = translator;
    return previous;
}

SETranslator CurrentSETranslator() noexcept { return t_translator; }

TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter) noexcept
{
    return g_filter.exchange(filter);
}

TopLevelExceptionFilter CurrentUnhandledExceptionFilter() noexcept { return g_filter.load(); }

unsigned int SetErrorMode(unsigned int mode) noexcept { return g_errorMode.exchange(mode); }

} // namespace Platform
} // namespace Qor
