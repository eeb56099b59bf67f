// FaultHooks.h - the per-thread exception translator, the process's top-level filter and error mode.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/ExceptionTypes.h"

namespace Qor {
namespace Platform {

// Turns a structured exception into a library error by throwing it.
typedef void (*SETranslator)(unsigned int code, EXCEPTION_POINTERS* pointers);
// Called for a structured exception that no translator took.
typedef long (*TopLevelExceptionFilter)(EXCEPTION_POINTERS* pointers);

constexpr long kEXCEPTION_CONTINUE_SEARCH = 0;

// Each returns the value it replaced. The translator belongs to the calling thread and is held in
// a trivially destructible initial-exec thread-local slot, so a signal handler may read it; the
// filter and the error mode are process-wide.
QORCORE_INTERNAL SETranslator _set_se_translator(SETranslator translator) noexcept;
QORCORE_INTERNAL SETranslator CurrentSETranslator() noexcept;
QORCORE_INTERNAL TopLevelExceptionFilter SetUnhandledExceptionFilter(TopLevelExceptionFilter filter) noexcept;
QORCORE_INTERNAL TopLevelExceptionFilter CurrentUnhandledExceptionFilter() noexcept;
QORCORE_INTERNAL unsigned int SetErrorMode(unsigned int mode) noexcept;

// Puts a thread's translator back when a scope ends, however it ends.
class TranslatorSwitch {
public:
    explicit TranslatorSwitch(SETranslator translator) noexcept : m_previous(_set_se_translator(translator)) {}
    ~TranslatorSwitch() { _set_se_translator(m_previous); }
    TranslatorSwitch(const TranslatorSwitch&) = delete;
    TranslatorSwitch& operator=(const TranslatorSwitch&) = delete;

private:
    SETranslator m_previous;
};

} // namespace Platform
} // namespace Qor
