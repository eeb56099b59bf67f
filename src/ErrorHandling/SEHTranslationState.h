// SEHTranslationState.h - which structured exception the calling thread's translator is handling.
#pragma once

#include "Platform/ExceptionTypes.h"

namespace MSWindows {

// Marks `record` (the error's copy) as the one being translated on this thread while it lives.
class TranslationScope {
public:
    explicit TranslationScope(const Qor::Platform::EXCEPTION_RECORD* record) noexcept;
    ~TranslationScope();
    TranslationScope(const TranslationScope&) = delete;
    TranslationScope& operator=(const TranslationScope&) = delete;

private:
    const Qor::Platform::EXCEPTION_RECORD* m_previous;
};

// Whether `record` is being translated on this thread, so the faulting thread's stack behind its
// context is still there to be walked.
bool IsTranslating(const Qor::Platform::EXCEPTION_RECORD& record) noexcept;

} // namespace MSWindows
