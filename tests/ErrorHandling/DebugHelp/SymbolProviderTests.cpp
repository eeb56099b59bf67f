// SymbolProviderTests.cpp - the provider's variables of a frame and its answers about their types,
// read from the fixture frame's DWARF through the provider beside this program.
#include "fixture/SymbolFixture.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/SystemLibrary.h"
#include "Platform/DebugHelpApi.h"
#include "Platform/SymbolTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Qor::Platform;

namespace {

struct Provider {
    boost::shared_ptr<Qor::Core::SystemLibrary> library;
    SymSetContextFunction setContext = nullptr;
    SymEnumSymbolsFunction enumSymbols = nullptr;
    SymGetTypeInfoFunction typeInfo = nullptr;
    SymGetModuleBase64Function moduleBase = nullptr;
};

// The provider the library loaded, with the session the library initialised.
const Provider& LoadedProvider()
{
    static const Provider provider = [] {
        Provider loaded;
        if (!MSWindows::DebugHelp::Instance()) {
            return loaded;
        }
        const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        loaded.library = Qor::Core::SystemLibrary::Load(
            Qor::Core::PathName((folder / "libQorDebugHelp.so").string(), Qor::Core::PathName::UNIX));
        loaded.setContext = loaded.library->GetFunction<SymSetContextFunction>("SymSetContext");
        loaded.enumSymbols = loaded.library->GetFunction<SymEnumSymbolsFunction>("SymEnumSymbols");
        loaded.typeInfo = loaded.library->GetFunction<SymGetTypeInfoFunction>("SymGetTypeInfo");
        loaded.moduleBase = loaded.library->GetFunction<SymGetModuleBase64Function>("SymGetModuleBase64");
        return loaded;
    }();
    return provider;
}

struct Enumerated {
    DWORD typeIndex;
    DWORD size;
    DWORD flags;
    DWORD64 address;
    DWORD64 moduleBase;
};

// What the fixture frame showed: its variables' addresses and what the provider enumerated.
struct FrameCapture {
    std::size_t stopAfter = 0;
    DWORD64 pc = 0;
    BOOL contextSet = kFALSE;
    BOOL enumerated = kFALSE;
    std::map<std::string, const void*> addresses;
    std::vector<std::string> order;
    std::map<std::string, Enumerated> symbols;
};

BOOL Collect(SYMBOL_INFO* info, DWORD size, void* context)
{
    auto& capture = *static_cast<FrameCapture*>(context);
    EXPECT_EQ(info->Size, size);
    EXPECT_EQ(std::string(info->Name).size(), info->NameLen);
    capture.order.push_back(info->Name);
    capture.symbols[info->Name] = {info->TypeIndex, info->Size, info->Flags, info->Address, info->ModBase};
    return capture.order.size() != capture.stopAfter ? kTRUE : kFALSE;
}

// Enumerates the caller's frame: the return address less one lies in the call, as the walk's
// lookup address of a calling frame does.
__attribute__((noinline)) void Visit(const SymbolFixture::Variable* variables, std::size_t count, void* context)
{
    auto& capture = *static_cast<FrameCapture*>(context);
    for (std::size_t i = 0; i < count; ++i) {
        capture.addresses[variables[i].name] = variables[i].address;
    }
    IMAGEHLP_STACK_FRAME frame = {};
    frame.InstructionOffset = reinterpret_cast<DWORD64>(__builtin_return_address(0)) - 1;
    capture.pc = frame.InstructionOffset;
    capture.contextSet = LoadedProvider().setContext(nullptr, &frame, nullptr);
    capture.enumerated = LoadedProvider().enumSymbols(nullptr, 0, nullptr, Collect, &capture);
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer moves the locals it guards to a frame of its own, reached through a register.
constexpr DWORD kLocalFlags = kSYMFLAG_REGREL;
#else
constexpr DWORD kLocalFlags = kSYMFLAG_FRAMEREL;
#endif

class SymbolProvider : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadedProvider().library);
        SymbolFixture::WithLocals(Visit, &m_frame);
        ASSERT_TRUE(m_frame.contextSet);
        ASSERT_TRUE(m_frame.enumerated);
    }

    const Enumerated& Symbol(const std::string& name)
    {
        static const Enumerated none = {};
        const auto found = m_frame.symbols.find(name);
        EXPECT_NE(m_frame.symbols.end(), found) << name;
        return found == m_frame.symbols.end() ? none : found->second;
    }

    bool Query(DWORD id, IMAGEHLP_SYMBOL_TYPE_INFO query, void* info)
    {
        return LoadedProvider().typeInfo(nullptr, m_frame.symbols.begin()->second.moduleBase, id, query, info) != kFALSE;
    }

    DWORD Dword(DWORD id, IMAGEHLP_SYMBOL_TYPE_INFO query)
    {
        DWORD value = 0xFFFFFFFF;
        EXPECT_TRUE(Query(id, query, &value)) << "id " << id << " query " << query;
        return value;
    }

    DWORD64 Length(DWORD id)
    {
        DWORD64 length = 0;
        EXPECT_TRUE(Query(id, TI_GET_LENGTH, &length)) << "id " << id;
        return length;
    }

    std::string Name(DWORD id)
    {
        wchar_t* name = nullptr;
        if (!Query(id, TI_GET_SYMNAME, &name)) {
            return "{no name}";
        }
        const std::string narrow(name, name + std::wcslen(name));
        std::free(name);
        return narrow;
    }

    std::vector<DWORD> Children(DWORD id)
    {
        const DWORD count = Dword(id, TI_GET_CHILDRENCOUNT);
        std::vector<DWORD> storage(2 + count);
        auto* params = reinterpret_cast<TI_FINDCHILDREN_PARAMS*>(storage.data());
        params->Count = count;
        params->Start = 0;
        EXPECT_TRUE(count == 0 || Query(id, TI_FINDCHILDREN, params));
        return std::vector<DWORD>(storage.begin() + 2, storage.end());
    }

    // The child of a type id that has `name`, or 0.
    DWORD Child(DWORD id, const std::string& name)
    {
        for (DWORD child : Children(id)) {
            if (Name(child) == name) {
                return child;
            }
        }
        return 0;
    }

    FrameCapture m_frame;
};

TEST_F(SymbolProvider, FrameVariablesCarryTheirPlace)
{
    const DWORD64 moduleBase = LoadedProvider().moduleBase(nullptr, m_frame.pc);
    ASSERT_NE(0u, moduleBase);
    // Statics are at their address; the plain local and the table of addresses live in the
    // frame, the thread-local static has no fixed address.
    const std::map<std::string, DWORD> placed = {{"plain", kLocalFlags}, {"perThread", kSYMFLAG_REGISTER}};
    for (const auto& variable : m_frame.addresses) {
        const Enumerated& symbol = Symbol(variable.first);
        EXPECT_EQ(moduleBase, symbol.moduleBase) << variable.first;
        const auto other = placed.find(variable.first);
        if (other != placed.end()) {
            EXPECT_EQ(other->second, symbol.flags) << variable.first;
        } else {
            EXPECT_EQ(0u, symbol.flags) << variable.first;
            EXPECT_EQ(reinterpret_cast<DWORD64>(variable.second), symbol.address) << variable.first;
        }
    }
    EXPECT_EQ(kLocalFlags, Symbol("variables").flags);
    EXPECT_EQ(kSYMFLAG_REGISTER, Symbol("held").flags);
    for (const char* name : {"visit", "context"}) {
        EXPECT_EQ(kSYMFLAG_FRAMEREL, Symbol(name).flags) << name;
    }
    EXPECT_EQ(m_frame.addresses.size() + 4, m_frame.symbols.size());
}

TEST_F(SymbolProvider, CallbackReturningFalseEndsTheEnumeration)
{
    FrameCapture second;
    second.stopAfter = 2;
    SymbolFixture::WithLocals(Visit, &second);
    EXPECT_TRUE(second.enumerated);
    EXPECT_EQ(std::vector<std::string>(m_frame.order.begin(), m_frame.order.begin() + 2), second.order);
}

TEST_F(SymbolProvider, AddressWithoutModuleHasNoContext)
{
    IMAGEHLP_STACK_FRAME frame = {};
    frame.InstructionOffset = 16;
    EXPECT_FALSE(LoadedProvider().setContext(nullptr, &frame, nullptr));
    FrameCapture none;
    EXPECT_FALSE(LoadedProvider().enumSymbols(nullptr, 0, nullptr, Collect, &none));
    EXPECT_TRUE(none.order.empty());
}

TEST_F(SymbolProvider, InlinedScopeComesBeforeItsCallerAndHidesItsNames)
{
    FrameCapture inlined;
    SymbolFixture::WithInlinedLocals(Visit, &inlined);
    ASSERT_TRUE(inlined.contextSet);
    const auto position = [&inlined](const std::string& name) {
        return std::find(inlined.order.begin(), inlined.order.end(), name) - inlined.order.begin();
    };
    for (const auto& variable : inlined.addresses) {
        ASSERT_EQ(1, std::count(inlined.order.begin(), inlined.order.end(), variable.first)) << variable.first;
        EXPECT_EQ(0u, inlined.symbols[variable.first].flags) << variable.first;
        EXPECT_EQ(reinterpret_cast<DWORD64>(variable.second), inlined.symbols[variable.first].address) << variable.first;
    }
    EXPECT_LT(position("inner"), position("caller"));
    EXPECT_LT(position("shadowed"), position("caller"));
}

TEST_F(SymbolProvider, TypesOfTheVariables)
{
    const struct {
        const char* variable;
        DWORD tag;
        DWORD64 length;
        DWORD basicType;  // base types only
        const char* name; // user-defined types and enums only
    } cases[] = {
        {"answer", SymTagBaseType, sizeof(int), btInt, nullptr},
        {"flag", SymTagBaseType, sizeof(bool), btBool, nullptr},
        {"ratio", SymTagBaseType, sizeof(double), btFloat, nullptr},
        {"precise", SymTagBaseType, sizeof(long double), btFloat, nullptr},
        {"small", SymTagBaseType, sizeof(unsigned short), btUInt, nullptr},
        {"wide", SymTagBaseType, sizeof(wchar_t), btWChar, nullptr},
        {"count", SymTagBaseType, sizeof(SymbolFixture::Count), btInt, nullptr},
        {"colour", SymTagEnum, sizeof(SymbolFixture::Colour), 0, "SymbolFixture::Colour"},
        {"outer", SymTagUDT, sizeof(SymbolFixture::ns::Outer), 0, "SymbolFixture::ns::Outer"},
        {"point", SymTagUDT, sizeof(SymbolFixture::Point), 0, "SymbolFixture::Point"},
        {"p", SymTagPointerType, sizeof(void*), 0, nullptr},
        {"message", SymTagPointerType, sizeof(void*), 0, nullptr},
        {"handler", SymTagPointerType, sizeof(void*), 0, nullptr},
        {"a", SymTagArrayType, 10 * sizeof(int), 0, nullptr},
        {"one", SymTagArrayType, sizeof(int), 0, nullptr},
        {"text", SymTagArrayType, 4, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        const Enumerated& symbol = Symbol(c.variable);
        EXPECT_EQ(c.tag, Dword(symbol.typeIndex, TI_GET_SYMTAG));
        EXPECT_EQ(c.length, Length(symbol.typeIndex));
        EXPECT_EQ(c.length, symbol.size);
        if (c.tag == SymTagBaseType) {
            EXPECT_EQ(c.basicType, Dword(symbol.typeIndex, TI_GET_BASETYPE));
        }
        if (c.name != nullptr) {
            EXPECT_EQ(c.name, Name(symbol.typeIndex));
        }
    }
}

TEST_F(SymbolProvider, PointersAndArraysLeadToPeeledTypes)
{
    const struct {
        const char* variable;
        DWORD count;       // arrays only
        DWORD targetTag;
        DWORD basicType;   // of a base-type target
        const char* name;  // of the target
    } cases[] = {
        {"p", 0, SymTagUDT, 0, "SymbolFixture::Point"},
        {"message", 0, SymTagBaseType, btChar, "char"},
        {"handler", 0, SymTagFunctionType, 0, nullptr},
        {"a", 10, SymTagBaseType, btInt, "int"},
        {"one", 1, SymTagBaseType, btInt, "int"},
        {"text", 4, SymTagBaseType, btChar, "char"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        const DWORD id = Symbol(c.variable).typeIndex;
        if (c.count != 0) {
            EXPECT_EQ(c.count, Dword(id, TI_GET_COUNT));
        } else {
            DWORD count = 0;
            EXPECT_FALSE(Query(id, TI_GET_COUNT, &count));
        }
        const DWORD target = Dword(id, TI_GET_TYPE);
        EXPECT_EQ(c.targetTag, Dword(target, TI_GET_SYMTAG));
        if (c.basicType != 0) {
            EXPECT_EQ(c.basicType, Dword(target, TI_GET_BASETYPE));
        }
        if (c.name != nullptr) {
            EXPECT_EQ(c.name, Name(target));
        }
    }
}

TEST_F(SymbolProvider, FunctionTypeHasItsReturnAndArgumentTypes)
{
    const DWORD function = Dword(Symbol("handler").typeIndex, TI_GET_TYPE);
    EXPECT_EQ(btInt, Dword(Dword(function, TI_GET_TYPE), TI_GET_BASETYPE));
    const std::vector<DWORD> arguments = Children(function);
    ASSERT_EQ(2u, arguments.size());
    for (DWORD argument : arguments) {
        EXPECT_EQ(SymTagFunctionArgType, Dword(argument, TI_GET_SYMTAG));
    }
    EXPECT_EQ(btInt, Dword(Dword(arguments[0], TI_GET_TYPE), TI_GET_BASETYPE));
    const DWORD text = Dword(arguments[1], TI_GET_TYPE);
    EXPECT_EQ(SymTagPointerType, Dword(text, TI_GET_SYMTAG));
    EXPECT_EQ(btChar, Dword(Dword(text, TI_GET_TYPE), TI_GET_BASETYPE));
}

TEST_F(SymbolProvider, MembersWithOffsetsKindsAndQualifiedTypes)
{
    using SymbolFixture::ns::Outer;
    const DWORD outer = Symbol("outer").typeIndex;
    std::vector<std::string> names;
    for (DWORD child : Children(outer)) {
        names.push_back(Name(child));
        EXPECT_EQ(SymTagData, Dword(child, TI_GET_SYMTAG)) << names.back();
    }
    // The bit-field "flags" is left out.
    EXPECT_EQ((std::vector<std::string>{"middle", "values", "tail", "shared"}), names);

    const struct {
        DWORD parent;
        const char* member;
        DWORD offset;
        DWORD typeTag;
        const char* typeName;
    } members[] = {
        {outer, "middle", offsetof(Outer, middle), SymTagUDT, "SymbolFixture::ns::Outer::Middle"},
        {outer, "values", offsetof(Outer, values), SymTagArrayType, nullptr},
        {outer, "tail", offsetof(Outer, tail), SymTagBaseType, nullptr},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.member);
        const DWORD member = Child(m.parent, m.member);
        EXPECT_EQ(DataIsMember, Dword(member, TI_GET_DATAKIND));
        EXPECT_EQ(m.offset, Dword(member, TI_GET_OFFSET));
        EXPECT_EQ(m.typeTag, Dword(Dword(member, TI_GET_TYPE), TI_GET_SYMTAG));
        if (m.typeName != nullptr) {
            EXPECT_EQ(m.typeName, Name(Dword(member, TI_GET_TYPE)));
        }
    }
    EXPECT_EQ(DataIsStaticMember, Dword(Child(outer, "shared"), TI_GET_DATAKIND));

    const DWORD middle = Dword(Child(outer, "middle"), TI_GET_TYPE);
    const DWORD inner = Dword(Child(middle, "inner"), TI_GET_TYPE);
    EXPECT_EQ("SymbolFixture::ns::Outer::Middle::Inner", Name(inner));
    EXPECT_EQ(offsetof(Outer::Middle, level), Dword(Child(middle, "level"), TI_GET_OFFSET));
    EXPECT_EQ(offsetof(Outer::Middle::Inner, weight), Dword(Child(inner, "weight"), TI_GET_OFFSET));
    EXPECT_EQ(sizeof(double), Length(Child(inner, "weight")));
}

TEST_F(SymbolProvider, DeclaredClassIsAnsweredFromItsDefinition)
{
    const DWORD declared = Dword(Symbol("shape").typeIndex, TI_GET_TYPE);
    for (DWORD id : {declared, Symbol("square").typeIndex}) {
        EXPECT_EQ("SymbolFixture::Shape", Name(id));
        EXPECT_EQ(sizeof(SymbolFixture::Shape), Length(id));
        const std::vector<DWORD> members = Children(id);
        ASSERT_EQ(1u, members.size());
        EXPECT_EQ("sides", Name(members[0]));
        SymbolFixture::Shape* square = static_cast<SymbolFixture::Shape*>(const_cast<void*>(m_frame.addresses["square"]));
        const auto offset = reinterpret_cast<const char*>(&square->sides) - reinterpret_cast<const char*>(square);
        EXPECT_EQ(static_cast<DWORD>(offset), Dword(members[0], TI_GET_OFFSET));
    }
}

TEST_F(SymbolProvider, QueriesWithoutAnAnswerFail)
{
    const DWORD outer = Symbol("outer").typeIndex;
    const DWORD answer = Symbol("answer").typeIndex;
    DWORD value = 0;
    DWORD64 length = 0;
    const DWORD64 base = m_frame.symbols.begin()->second.moduleBase;
    const struct {
        DWORD64 base;
        DWORD id;
        IMAGEHLP_SYMBOL_TYPE_INFO query;
        void* info;
    } cases[] = {
        {base, answer, TI_GET_COUNT, &value},
        {base, answer, TI_GET_TYPE, &value},
        {base, outer, TI_GET_OFFSET, &value},
        {base, outer, TI_GET_BASETYPE, &value},
        {base, outer, TI_GET_DATAKIND, &value},
        {base, Dword(Symbol("handler").typeIndex, TI_GET_TYPE), TI_GET_LENGTH, &length},
        {base, 0, TI_GET_SYMTAG, &value},
        {base + 1, outer, TI_GET_SYMTAG, &value},
        {0, outer, TI_GET_SYMTAG, &value},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(LoadedProvider().typeInfo(nullptr, c.base, c.id, c.query, c.info))
            << "id " << c.id << " query " << c.query;
    }
}

} // namespace
