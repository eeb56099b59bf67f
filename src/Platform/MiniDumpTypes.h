// MiniDumpTypes.h - the records a minidump writer is called with: the exception and the callback.
#pragma once

#include "Platform/ExceptionTypes.h"

namespace Qor {
namespace Platform {

// Dump-type bits.
constexpr DWORD kMiniDumpNormal = 0x0;
// kWithIndirectlyReferencedMemory (0x40) plus kScanMemory (0x10).
constexpr DWORD kMiniDumpSmall = 0x50;
// 0x1000 + 0x800 + 0x200 + 0x20 + 0x4 + 0x1: thread info, full memory info, private read-write
// memory, unloaded modules, handle data and data segments.
constexpr DWORD kMiniDumpMedium = 0x1A25;
// The medium set with kWithFullMemory (0x2) in place of data segments (0x1) and private read-write
// memory (0x200): 0x1A25 - 0x201 + 0x2 = 0x1826.
constexpr DWORD kMiniDumpFull = 0x1826;
constexpr DWORD kWithDataSegs = 0x1;
constexpr DWORD kWithFullMemory = 0x2;
constexpr DWORD kWithHandleData = 0x4;
constexpr DWORD kScanMemory = 0x10;
constexpr DWORD kWithUnloadedModules = 0x20;
constexpr DWORD kWithIndirectlyReferencedMemory = 0x40;
constexpr DWORD kWithPrivateReadWriteMemory = 0x200;
constexpr DWORD kWithFullMemoryInfo = 0x800;
constexpr DWORD kWithThreadInfo = 0x1000;

// Module write flags.
constexpr DWORD kModuleWriteModule = 0x1;
constexpr DWORD kModuleReferencedByMemory = 0x10;

// Callback types.
constexpr DWORD kModuleCallback = 0;
constexpr DWORD kThreadCallback = 1;
constexpr DWORD kIncludeThreadCallback = 3;
constexpr DWORD kIncludeModuleCallback = 4;

struct MINIDUMP_EXCEPTION_INFORMATION {
    DWORD ThreadId;
    EXCEPTION_POINTERS* ExceptionPointers;
    BOOL ClientPointers;
};

struct MINIDUMP_MODULE_CALLBACK {
    const char* FullPath;
    DWORD64 BaseOfImage;
    DWORD SizeOfImage;
};

struct MINIDUMP_CALLBACK_INPUT {
    DWORD ProcessId;
    HANDLE ProcessHandle;
    // Tells which member of the union below is meaningful; check it first, since ThreadId and
    // Module overlap.
    DWORD CallbackType;
    union {
        DWORD ThreadId;
        MINIDUMP_MODULE_CALLBACK Module;
    };
};

struct MINIDUMP_CALLBACK_OUTPUT {
    // Both names share one DWORD, so writing either overwrites the other.
    union {
        DWORD ModuleWriteFlags;
        DWORD ThreadWriteFlags;
    };
};

typedef BOOL (*MINIDUMP_CALLBACK_ROUTINE)(void* param, const MINIDUMP_CALLBACK_INPUT* input,
                                          MINIDUMP_CALLBACK_OUTPUT* output);

struct MINIDUMP_CALLBACK_INFORMATION {
    MINIDUMP_CALLBACK_ROUTINE CallbackRoutine;
    // Reaches the routine as `param`, since a plain function pointer carries no state.
    void* CallbackParam;
};

} // namespace Platform
} // namespace Qor
