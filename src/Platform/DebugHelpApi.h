// DebugHelpApi.h - the call interface of the debug-help provider: its records and function types.
//
// The provider exports these functions "extern C" under their own names; the library looks them up
// at run time. Every record is this project's own; names and buffers fit Linux (module names run
// past 32 characters, paths to 4096).
#pragma once

#include "Platform/ExceptionTypes.h"
#include "Platform/SymbolTypes.h"

namespace Qor {
namespace Platform {

constexpr DWORD kIMAGE_FILE_MACHINE_AMD64 = 0x8664;
// Symbol options: undecorated (demangled) names, deferred loads, line information.
constexpr DWORD kSYMOPT_UNDNAME = 0x2;
constexpr DWORD kSYMOPT_DEFERRED_LOADS = 0x4;
constexpr DWORD kSYMOPT_LOAD_LINES = 0x10;

enum ADDRESS_MODE { AddrMode1616, AddrMode1632, AddrModeReal, AddrModeFlat };

struct ADDRESS64 {
    DWORD64 Offset;
    std::uint16_t Segment;
    ADDRESS_MODE Mode;
};

// One frame of a walk. Reserved[0] is the provider's cursor: 0 starts a new walk.
struct STACKFRAME64 {
    ADDRESS64 AddrPC;
    ADDRESS64 AddrReturn;
    ADDRESS64 AddrFrame;
    ADDRESS64 AddrStack;
    ADDRESS64 AddrBStore;
    void* FuncTableEntry;
    DWORD64 Params[4];
    BOOL Far;
    BOOL Virtual;
    DWORD64 Reserved[3];
};

// FileName points into the provider's storage and stays valid until its next call.
struct IMAGEHLP_LINE64 {
    DWORD SizeOfStruct;
    void* Key;
    DWORD LineNumber;
    char* FileName;
    DWORD64 Address;
};

struct IMAGEHLP_MODULE64 {
    DWORD SizeOfStruct;
    DWORD64 BaseOfImage;
    DWORD ImageSize;
    char ModuleName[256];
    char ImageName[4096];
};

// Name holds up to MaxNameLength characters and a terminating zero; SizeOfStruct counts the
// whole buffer.
struct IMAGEHLP_SYMBOL64 {
    DWORD SizeOfStruct;
    DWORD64 Address;
    DWORD Size;
    DWORD Flags;
    DWORD MaxNameLength;
    char Name[1];
};

struct MINIDUMP_EXCEPTION_INFORMATION;
struct MINIDUMP_USER_STREAM_INFORMATION;
struct MINIDUMP_CALLBACK_INFORMATION;

typedef BOOL (*ReadProcessMemoryRoutine64)(HANDLE process, DWORD64 base, void* buffer, DWORD size, DWORD* read);
typedef void* (*FunctionTableAccessRoutine64)(HANDLE process, DWORD64 base);
typedef DWORD64 (*GetModuleBaseRoutine64)(HANDLE process, DWORD64 address);
typedef DWORD64 (*TranslateAddressRoutine64)(HANDLE process, HANDLE thread, ADDRESS64* address);
typedef BOOL (*SymEnumSymbolsCallback)(SYMBOL_INFO* symbol, DWORD size, void* context);

typedef BOOL (*SymCleanupFunction)(HANDLE process);
typedef void* (*SymFunctionTableAccess64Function)(HANDLE process, DWORD64 base);
typedef BOOL (*SymGetLineFromAddr64Function)(HANDLE process, DWORD64 address, DWORD* displacement, IMAGEHLP_LINE64* line);
typedef DWORD64 (*SymGetModuleBase64Function)(HANDLE process, DWORD64 address);
typedef BOOL (*SymGetModuleInfo64Function)(HANDLE process, DWORD64 address, IMAGEHLP_MODULE64* module);
typedef BOOL (*SymGetSymFromAddr64Function)(HANDLE process, DWORD64 address, DWORD64* displacement, IMAGEHLP_SYMBOL64* symbol);
typedef BOOL (*SymInitializeFunction)(HANDLE process, const char* searchPath, BOOL invadeProcess);
typedef DWORD (*SymSetOptionsFunction)(DWORD options);
typedef BOOL (*StackWalk64Function)(DWORD machine, HANDLE process, HANDLE thread, STACKFRAME64* frame, void* context,
                                    ReadProcessMemoryRoutine64 readMemory, FunctionTableAccessRoutine64 functionTable,
                                    GetModuleBaseRoutine64 moduleBase, TranslateAddressRoutine64 translate);
typedef BOOL (*SymSetContextFunction)(HANDLE process, IMAGEHLP_STACK_FRAME* frame, void* context);
typedef BOOL (*SymEnumSymbolsFunction)(HANDLE process, DWORD64 base, const char* mask, SymEnumSymbolsCallback callback,
                                       void* context);
typedef BOOL (*SymGetTypeInfoFunction)(HANDLE process, DWORD64 base, DWORD typeId, int getType, void* info);
typedef BOOL (*MiniDumpWriteDumpFunction)(HANDLE process, DWORD pid, HANDLE file, DWORD dumpType,
                                          MINIDUMP_EXCEPTION_INFORMATION* exception,
                                          MINIDUMP_USER_STREAM_INFORMATION* userStreams,
                                          MINIDUMP_CALLBACK_INFORMATION* callback);

// The provider's functions as the library looks them up; each null when the provider lacks it.
struct DebugHelpFunctions {
    SymCleanupFunction SymCleanup;
    SymFunctionTableAccess64Function SymFunctionTableAccess64;
    SymGetLineFromAddr64Function SymGetLineFromAddr64;
    SymGetModuleBase64Function SymGetModuleBase64;
    SymGetModuleInfo64Function SymGetModuleInfo64;
    SymGetSymFromAddr64Function SymGetSymFromAddr64;
    SymInitializeFunction SymInitialize;
    SymSetOptionsFunction SymSetOptions;
    StackWalk64Function StackWalk64;
    SymSetContextFunction SymSetContext;
    SymEnumSymbolsFunction SymEnumSymbols;
    SymGetTypeInfoFunction SymGetTypeInfo;
    MiniDumpWriteDumpFunction MiniDumpWriteDump;
};

} // namespace Platform
} // namespace Qor
