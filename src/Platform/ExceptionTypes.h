// ExceptionTypes.h - the x64 register context and the exception record of a structured exception.
#pragma once

#include "Platform/WinTypes.h"

#include <cstdint>

namespace Qor {
namespace Platform {

// ContextFlags: control, integer and floating-point registers of an x64 context.
constexpr DWORD kCONTEXT_FULL = 0x10000B;

// The registers of one x64 thread state; FltSave is the fxsave image (x87, MXCSR, XMM).
struct CONTEXT {
    DWORD ContextFlags;
    DWORD MxCsr;
    DWORD64 Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
    DWORD64 R8, R9, R10, R11, R12, R13, R14, R15;
    DWORD64 Rip;
    DWORD EFlags;
    alignas(16) std::uint8_t FltSave[512];
};

constexpr DWORD kEXCEPTION_MAXIMUM_PARAMETERS = 15;

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    void* ExceptionAddress;
    DWORD NumberParameters;
    std::uintptr_t ExceptionInformation[kEXCEPTION_MAXIMUM_PARAMETERS];
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    CONTEXT* ContextRecord;
};

} // namespace Platform
} // namespace Qor
