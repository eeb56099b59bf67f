// RaiseException.cpp - a structured exception raised through the thread's translator.
#include "Platform/RaiseException.h"

#include "Platform/CaptureContext.h"
#include "Platform/FaultHooks.h"

#include <algorithm>
#include <cstring>

namespace Qor {
namespace Platform {

// Not inlined, so that the captured context is this frame's, below the raising caller, as the
// context of a fault is the faulting frame.
__attribute__((noinline)) void RaiseException(DWORD code, DWORD flags, DWORD count, const std::uintptr_t* arguments)
{
    CONTEXT context;
    std::memset(&context, 0, sizeof context);
    context.ContextFlags = kCONTEXT_FULL;
    RtlCaptureContext(&context);
    EXCEPTION_RECORD record;
    std::memset(&record, 0, sizeof record);
    record.ExceptionCode = code;
    record.ExceptionFlags = flags;
    record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
    if (arguments != nullptr) {
        record.NumberParameters = std::min(count, kEXCEPTION_MAXIMUM_PARAMETERS);
        std::copy(arguments, arguments + record.NumberParameters, record.ExceptionInformation);
    }
    EXCEPTION_POINTERS pointers = {&record, &context};
    if (const SETranslator translator = CurrentSETranslator()) {
        translator(code, &pointers);
    }
    throw StructuredException(record);
}

} // namespace Platform
} // namespace Qor
