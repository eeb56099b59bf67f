// FakeTypeModel.h - a table of types that answers the provider's type queries, and a frame whose
// symbols are enumerated against it, for the symbol-value tests. The "memory" is the tests' own
// objects: a symbol's address is the address of a test variable.
#pragma once

#include "ErrorHandling/DebugHelp/DebugSymbol.h"
#include "ErrorHandling/DebugHelp/SymbolEnumContext.h"
#include "Infrastructure/QorCore/CodeContext.h"
#include "Platform/DebugHelpApi.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace SymbolTests {

using Qor::Platform::BOOL;
using Qor::Platform::DWORD;
using Qor::Platform::DWORD64;

// One type or data symbol. A query of a field left unset fails.
struct FakeType {
    std::optional<DWORD> tag;
    std::optional<std::wstring> name;
    std::optional<DWORD64> length;
    std::optional<DWORD> type;
    std::optional<DWORD> basicType;
    // Ids of the members. Unset and empty differ: without a value the children queries fail, while
    // an empty list answers a count of 0.
    std::optional<std::vector<DWORD>> children;
    std::optional<DWORD> offset;
    std::optional<DWORD> dataKind;
    std::optional<DWORD> count;
};

// The types of one module. Each model has a base of its own, so the process-wide member cache
// never sees a type of another test, unless a test gives two models one base on purpose.
class FakeTypeModel {
public:
    // Ids given out by Add start at 1 in every model, so two models have equal ids and are told
    // apart by their base.
    FakeTypeModel() : m_base(NextBase()), m_nextId(1) {}
    ~FakeTypeModel()
    {
        // The table is shared by all models, so the destructor removes the entries of its own base
        // alone. erase returns the next valid iterator, which the loop needs because the erased
        // one can't be advanced.
        for (auto it = Types().begin(); it != Types().end();) {
            it = it->first.first == m_base ? Types().erase(it) : std::next(it);
        }
    }
    // A copy would have the same base, and its destructor would remove the types of the original.
    FakeTypeModel(const FakeTypeModel&) = delete;
    FakeTypeModel& operator=(const FakeTypeModel&) = delete;

    DWORD64 Base() const { return m_base; }

    DWORD Add(const FakeType& type)
    {
        Types()[std::make_pair(m_base, m_nextId)] = type;
        return m_nextId++;
    }
    // Gives access to a stored type so that a test can change or unset its fields. An id that is
    // not in the table is added as a type with no field set, which fails its queries.
    FakeType& operator[](DWORD id) { return Types()[std::make_pair(m_base, id)]; }

    DWORD Basic(DWORD basicType, DWORD64 length)
    {
        FakeType type;
        type.tag = Qor::Platform::SymTagBaseType;
        type.basicType = basicType;
        type.length = length;
        return Add(type);
    }
    DWORD Pointer(DWORD to)
    {
        FakeType type;
        type.tag = Qor::Platform::SymTagPointerType;
        type.type = to;
        // Pointers are 8 bytes long whatever they point to.
        type.length = 8;
        return Add(type);
    }
    DWORD Array(DWORD of, DWORD count)
    {
        FakeType type;
        type.tag = Qor::Platform::SymTagArrayType;
        type.type = of;
        type.count = count;
        // The length is derived from the element, so that type must be added first: 8 elements of
        // a 4-byte type give 32. An element type without a length counts as 0.
        type.length = Types()[std::make_pair(m_base, of)].length.value_or(0) * count;
        return Add(type);
    }
    // `members` holds ids returned by Member, so the members are added before the type that
    // contains them.
    DWORD Udt(const std::wstring& name, DWORD64 length, const std::vector<DWORD>& members)
    {
        FakeType type;
        type.tag = Qor::Platform::SymTagUDT;
        type.name = name;
        type.length = length;
        type.children = members;
        return Add(type);
    }
    DWORD Member(const std::wstring& name, DWORD type, DWORD offset, DWORD dataKind = Qor::Platform::DataIsMember)
    {
        FakeType member;
        member.tag = Qor::Platform::SymTagData;
        member.name = name;
        member.type = type;
        member.offset = offset;
        member.dataKind = dataKind;
        return Add(member);
    }

    // The SymGetTypeInfo of the models.
    static BOOL Query(void*, DWORD64 base, DWORD id, int kind, void* info)
    {
        // Looks the type up without adding it, so an unknown id or a foreign base fails as it
        // would with a real provider. The function is static to be passed as a plain function
        // pointer. It reaches the models through the shared table and ignores the process handle.
        const auto found = Types().find(std::make_pair(base, id));
        return found != Types().end() && Answer(found->second, kind, info) ? Qor::Platform::kTRUE : Qor::Platform::kFALSE;
    }

private:
    static std::map<std::pair<DWORD64, DWORD>, FakeType>& Types()
    {
        static std::map<std::pair<DWORD64, DWORD>, FakeType> types;
        return types;
    }
    static DWORD64 NextBase()
    {
        static DWORD64 next = 0x7f0000000000;
        // Adds before returning, so the first model gets 0x7f0000100000 and each later one a base
        // 0x100000 higher.
        return next += 0x100000;
    }
    // Writes the field in its own type, so the asker's variable must match: a DWORD64 for the
    // length, a DWORD for the tag. An unset field leaves the variable untouched and reports
    // failure.
    template <class T> static bool Put(const std::optional<T>& field, void* info)
    {
        if (field) {
            *static_cast<T*>(info) = *field;
        }
        return field.has_value();
    }
    static bool Answer(const FakeType& type, int kind, void* info)
    {
        namespace P = Qor::Platform;
        switch (kind) {
        case P::TI_GET_SYMTAG: return Put(type.tag, info);
        case P::TI_GET_LENGTH: return Put(type.length, info);
        case P::TI_GET_TYPE: return Put(type.type, info);
        case P::TI_GET_BASETYPE: return Put(type.basicType, info);
        case P::TI_GET_OFFSET: return Put(type.offset, info);
        case P::TI_GET_DATAKIND: return Put(type.dataKind, info);
        case P::TI_GET_COUNT: return Put(type.count, info);
        case P::TI_GET_CHILDRENCOUNT:
            // The count is not a stored field, so it is wrapped in an optional for Put. The test
            // before it keeps a type without a children list from being dereferenced.
            return type.children && Put(std::optional<DWORD>(static_cast<DWORD>(type.children->size())), info);
        case P::TI_FINDCHILDREN: return FindChildren(type, static_cast<P::TI_FINDCHILDREN_PARAMS*>(info));
        case P::TI_GET_SYMNAME: return NameOf(type, static_cast<wchar_t**>(info));
        default: return false;
        }
    }
    static bool FindChildren(const FakeType& type, Qor::Platform::TI_FINDCHILDREN_PARAMS* params)
    {
        // The asker sets Start and Count beforehand, usually from the children count. Asking for
        // more ids than there are fails without writing one.
        if (!type.children || params->Count > type.children->size()) {
            return false;
        }
        // The ids go into an array that runs on behind the struct, so the asker must have
        // allocated room for Count of them. The address is computed from the offset of that array.
        DWORD* ids = reinterpret_cast<DWORD*>(reinterpret_cast<char*>(params) + offsetof(Qor::Platform::TI_FINDCHILDREN_PARAMS, ChildId));
        std::memcpy(ids, type.children->data() + params->Start, params->Count * sizeof(DWORD));
        return true;
    }
    // The name is handed over in memory from malloc, with one extra character for the terminator.
    // The model keeps no pointer to it, so freeing it is up to the asker.
    static bool NameOf(const FakeType& type, wchar_t** name)
    {
        if (!type.name) {
            return false;
        }
        *name = static_cast<wchar_t*>(std::malloc((type.name->size() + 1) * sizeof(wchar_t)));
        std::wcscpy(*name, type.name->c_str());
        return true;
    }

    const DWORD64 m_base;
    DWORD m_nextId;
};

inline DWORD64 AddressOf(const void* object) { return reinterpret_cast<DWORD64>(object); }

// How a pointer's value is shown: "0x" and lower-case hexadecimal.
inline std::string Hex(const void* address)
{
    // Printing the address as an integer fixes the form: a null pointer gives "0x0".
    std::ostringstream text;
    text << "0x" << std::hex << reinterpret_cast<std::uintptr_t>(address);
    return text.str();
}

// One frame: its code context receives what the symbols enumerated on it show.
class SymbolFrame {
public:
    // The context is built from the other members, which is why it is declared last: members are
    // initialised in order of declaration. `lastThisType` belongs to the caller and must outlive
    // the frame.
    explicit SymbolFrame(std::string& lastThisType)
        : frame(), registers(),
          context(frame, registers, lastThisType, code, true, 3, &FakeTypeModel::Query, reinterpret_cast<void*>(-1))
    {
    }

    // Passes one symbol of `module` to the enumeration callback, as the provider does.
    void Enumerate(const FakeTypeModel& module, const std::string& name, DWORD typeId, DWORD64 address, DWORD flags = 0)
    {
        // The symbol lies in m_buffer, so it is valid until the next call of Enumerate or Symbol.
        Qor::Platform::SYMBOL_INFO* info = Info(module, name, typeId, address, flags);
        MSWindows::EnumerateSymbolCallback(info, sizeof *info, &context);
    }
    // The symbol the callback would make, for tests of its steps.
    MSWindows::DebugSymbol Symbol(const FakeTypeModel& module, const std::string& name, DWORD typeId, DWORD64 address,
                                  DWORD flags = 0)
    {
        // The callback is not run on this path, so the module base that type queries need is set
        // here by hand.
        context.moduleBase = module.Base();
        return MSWindows::DebugSymbol(*Info(module, name, typeId, address, flags), context);
    }
    const Qor::Core::FieldMap& Variables() const { return code.GetVariables(); }

    Qor::Platform::STACKFRAME64 frame;
    Qor::Platform::CONTEXT registers;
    Qor::Core::CodeContext code;
    MSWindows::SymbolEnumContext context;

private:
    Qor::Platform::SYMBOL_INFO* Info(const FakeTypeModel& module, const std::string& name, DWORD typeId, DWORD64 address,
                                     DWORD flags)
    {
        // Whole 8-byte words keep the struct aligned. The added 8 is one byte for the terminator
        // and 7 to round up: a struct of 88 bytes and a name of one character give 97 / 8 = 12
        // words, or 96 bytes. assign also clears what the previous symbol left.
        m_buffer.assign((sizeof(Qor::Platform::SYMBOL_INFO) + name.size() + 8) / 8, 0);
        Qor::Platform::SYMBOL_INFO* info = reinterpret_cast<Qor::Platform::SYMBOL_INFO*>(m_buffer.data());
        info->SizeOfStruct = sizeof *info;
        info->TypeIndex = typeId;
        info->ModBase = module.Base();
        info->Address = address;
        info->Flags = flags;
        // Stays 0 when the type has no length or is unknown, because the failed query writes
        // nothing.
        DWORD64 length = 0;
        FakeTypeModel::Query(nullptr, module.Base(), typeId, Qor::Platform::TI_GET_LENGTH, &length);
        info->Size = static_cast<DWORD>(length);
        info->NameLen = static_cast<DWORD>(name.size());
        // NameLen leaves out the terminator and MaxNameLen counts it: 1 and 2 for "v".
        info->MaxNameLen = info->NameLen + 1;
        std::memcpy(reinterpret_cast<char*>(info) + offsetof(Qor::Platform::SYMBOL_INFO, Name), name.c_str(), name.size() + 1);
        return info;
    }

    std::vector<std::uint64_t> m_buffer;
};

} // namespace SymbolTests
