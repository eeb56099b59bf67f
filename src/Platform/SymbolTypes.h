// SymbolTypes.h - the records and codes of the provider's symbol enumeration and type queries.
//
// Type ids are per module: each query names the module by its base address. Names returned by the
// TI_GET_SYMNAME query are malloc'ed wide strings the caller frees with LocalFree.
#pragma once

#include "Platform/WinTypes.h"

namespace Qor {
namespace Platform {

// Where a symbol's bytes are: at Address when none of these is set.
constexpr DWORD kSYMFLAG_REGISTER = 0x8;
constexpr DWORD kSYMFLAG_REGREL = 0x10;
constexpr DWORD kSYMFLAG_FRAMEREL = 0x20;

// The frame whose locals SymEnumSymbols enumerates after SymSetContext.
struct IMAGEHLP_STACK_FRAME {
    DWORD64 InstructionOffset;
    DWORD64 ReturnOffset;
    DWORD64 FrameOffset;
    DWORD64 StackOffset;
    DWORD64 BackingStoreOffset;
    DWORD64 FuncTableEntry;
    DWORD64 Params[4];
    DWORD64 Reserved[5];
    BOOL Virtual;
    DWORD Reserved2;
};

// One enumerated symbol. Name holds NameLen characters and a terminating zero.
struct SYMBOL_INFO {
    DWORD SizeOfStruct;
    DWORD TypeIndex;
    DWORD64 Reserved[2];
    DWORD Index;
    DWORD Size;
    DWORD64 ModBase;
    DWORD Flags;
    DWORD64 Value;
    DWORD64 Address;
    DWORD Register;
    DWORD Scope;
    DWORD Tag;
    DWORD NameLen;
    DWORD MaxNameLen;
    char Name[1];
};

// The query kinds of SymGetTypeInfo and what each writes to its `info` argument.
enum IMAGEHLP_SYMBOL_TYPE_INFO {
    TI_GET_SYMTAG = 0,         // DWORD
    TI_GET_SYMNAME = 1,        // wchar_t*, freed with LocalFree
    TI_GET_LENGTH = 2,         // DWORD64
    TI_GET_TYPE = 3,           // DWORD
    TI_GET_TYPEID = 4,         // DWORD
    TI_GET_BASETYPE = 5,       // DWORD
    TI_GET_ARRAYINDEXTYPEID = 6,
    TI_FINDCHILDREN = 7,       // TI_FINDCHILDREN_PARAMS, Count set by the caller
    TI_GET_DATAKIND = 8,       // DWORD
    TI_GET_ADDRESSOFFSET = 9,
    TI_GET_OFFSET = 10,        // DWORD
    TI_GET_VALUE = 11,
    TI_GET_COUNT = 12,         // DWORD
    TI_GET_CHILDRENCOUNT = 13  // DWORD
};

struct TI_FINDCHILDREN_PARAMS {
    DWORD Count;
    DWORD Start;
    DWORD ChildId[1];
};

enum SymTagEnum {
    SymTagNull = 0,
    SymTagFunction = 5,
    SymTagBlock = 6,
    SymTagData = 7,
    SymTagUDT = 11,
    SymTagEnum = 12,
    SymTagFunctionType = 13,
    SymTagPointerType = 14,
    SymTagArrayType = 15,
    SymTagBaseType = 16,
    SymTagTypedef = 17,
    SymTagBaseClass = 18,
    SymTagFunctionArgType = 20,
    SymTagVTable = 25,
    SymTagThunk = 27
};

enum BasicType {
    btNoType = 0,
    btVoid = 1,
    btChar = 2,
    btWChar = 3,
    btInt = 6,
    btUInt = 7,
    btFloat = 8,
    btBCD = 9,
    btBool = 10,
    btLong = 13,
    btULong = 14,
    btCurrency = 25,
    btDate = 26,
    btVariant = 27,
    btComplex = 28,
    btBit = 29,
    btBSTR = 30,
    btHresult = 31
};

enum DataKind {
    DataIsUnknown = 0,
    DataIsLocal = 1,
    DataIsStaticLocal = 2,
    DataIsParam = 3,
    DataIsObjectPtr = 4,
    DataIsFileStatic = 5,
    DataIsGlobal = 6,
    DataIsMember = 7,
    DataIsStaticMember = 8,
    DataIsConstant = 9
};

} // namespace Platform
} // namespace Qor
