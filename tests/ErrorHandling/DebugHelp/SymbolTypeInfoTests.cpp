// SymbolTypeInfoTests.cpp - the provider's answers about the types of the fixture frame's
// variables.
#include "SymbolProviderTest.h"

#include <cstddef>

using namespace Qor::Platform;
using namespace SymbolProviderTest;

namespace {

// Compares the provider's answers about types with what the compiler itself says through sizeof
// and offsetof. Each test starts from the type id of a captured variable and moves on by
// TI_GET_TYPE to a target, return or member type, or by the child list to members and arguments.
// The tables hold one expectation per row, with 0 or a null name where a check does not apply. The
// last test turns this round and asks for things that must be refused.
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
        {"grid", SymTagArrayType, 6 * sizeof(int), 0, nullptr},
        {"text", SymTagArrayType, 4, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        const Enumerated& symbol = Symbol(c.variable);
        EXPECT_EQ(c.tag, Dword(symbol.typeIndex, TI_GET_SYMTAG));
        EXPECT_EQ(c.length, Length(symbol.typeIndex));
        // The size reported during enumeration and the length asked for by type id must agree.
        EXPECT_EQ(c.length, symbol.size);
        if (c.tag == SymTagBaseType) {
            EXPECT_EQ(c.basicType, Dword(symbol.typeIndex, TI_GET_BASETYPE));
        }
        if (c.name != nullptr) {
            EXPECT_EQ(c.name, Name(symbol.typeIndex));
        }
    }
}

// Takes a single TI_GET_TYPE step from each pointer or array and expects to land on the final
// type, with no stop at a qualifier or at an inner array. That is why `grid` must report all 6
// elements and lead straight to int.
TEST_F(SymbolProvider, PointersAndArraysLeadToPeeledTypes)
{
    const struct {
        const char* variable;
        // 0 marks a pointer, for which the loop expects the count query to fail.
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
        {"grid", 6, SymTagBaseType, btInt, "int"},
        {"text", 4, SymTagBaseType, btChar, "char"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        const DWORD id = Symbol(c.variable).typeIndex;
        if (c.count != 0) {
            EXPECT_EQ(c.count, Dword(id, TI_GET_COUNT));
        } else {
            // Uses Query itself, since Dword would record the expected refusal as a test failure.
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

// Follows the pointer `handler` to its function type, where TI_GET_TYPE gives the return type and
// the children are the arguments.
TEST_F(SymbolProvider, FunctionTypeHasItsReturnAndArgumentTypes)
{
    const DWORD function = Dword(Symbol("handler").typeIndex, TI_GET_TYPE);
    EXPECT_EQ(btInt, Dword(Dword(function, TI_GET_TYPE), TI_GET_BASETYPE));
    const std::vector<DWORD> arguments = Children(function);
    // Stops the test here on a wrong count, because the elements 0 and 1 are read below.
    ASSERT_EQ(2u, arguments.size());
    for (DWORD argument : arguments) {
        EXPECT_EQ(SymTagFunctionArgType, Dword(argument, TI_GET_SYMTAG));
    }
    // An argument is a node of its own and not yet a type, so it takes one more TI_GET_TYPE to
    // reach int.
    EXPECT_EQ(btInt, Dword(Dword(arguments[0], TI_GET_TYPE), TI_GET_BASETYPE));
    // The second argument takes two steps to its base type: argument to pointer, then pointer to
    // char.
    const DWORD text = Dword(arguments[1], TI_GET_TYPE);
    EXPECT_EQ(SymTagPointerType, Dword(text, TI_GET_SYMTAG));
    EXPECT_EQ(btChar, Dword(Dword(text, TI_GET_TYPE), TI_GET_BASETYPE));
}

// Reads the members of `outer` as children of its type. The list of names is compared as a whole,
// so a change in the order of the children fails as well as a missing or extra one.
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

    // The static member `shared` has no row, as it has no offset within an object; its kind is
    // checked after the loop.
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
        // A member that is not found gives id 0, which answers no query, so the checks below fail
        // rather than pass by chance.
        const DWORD member = Child(m.parent, m.member);
        EXPECT_EQ(DataIsMember, Dword(member, TI_GET_DATAKIND));
        EXPECT_EQ(m.offset, Dword(member, TI_GET_OFFSET));
        EXPECT_EQ(m.typeTag, Dword(Dword(member, TI_GET_TYPE), TI_GET_SYMTAG));
        if (m.typeName != nullptr) {
            EXPECT_EQ(m.typeName, Name(Dword(member, TI_GET_TYPE)));
        }
    }
    EXPECT_EQ(DataIsStaticMember, Dword(Child(outer, "shared"), TI_GET_DATAKIND));

    // Goes down two levels by turns of member and type: `middle` to Middle, then `inner` to Inner.
    // Offsets count from the directly enclosing class, so that of `weight` is measured from the
    // start of Inner and not of Outer.
    const DWORD middle = Dword(Child(outer, "middle"), TI_GET_TYPE);
    const DWORD inner = Dword(Child(middle, "inner"), TI_GET_TYPE);
    EXPECT_EQ("SymbolFixture::ns::Outer::Middle::Inner", Name(inner));
    EXPECT_EQ(offsetof(Outer::Middle, level), Dword(Child(middle, "level"), TI_GET_OFFSET));
    EXPECT_EQ(offsetof(Outer::Middle::Inner, weight), Dword(Child(inner, "weight"), TI_GET_OFFSET));
    // Asks the member's own id for a length, which must be that of its type, 8 bytes for a double
    // here.
    EXPECT_EQ(sizeof(double), Length(Child(inner, "weight")));
}

// Reaches Shape both through what `shape` refers to and as the type of `square`. The two ids are
// not compared with each other and may differ, but each must give the full name, size and member
// list.
TEST_F(SymbolProvider, DeclaredClassIsAnsweredFromItsDefinition)
{
    const DWORD declared = Dword(Symbol("shape").typeIndex, TI_GET_TYPE);
    for (DWORD id : {declared, Symbol("square").typeIndex}) {
        EXPECT_EQ("SymbolFixture::Shape", Name(id));
        EXPECT_EQ(sizeof(SymbolFixture::Shape), Length(id));
        const std::vector<DWORD> members = Children(id);
        ASSERT_EQ(1u, members.size());
        EXPECT_EQ("sides", Name(members[0]));
        // The fixture frame has already returned, so this needs `square` to be a static. The
        // const_cast only undoes the map's const pointer; nothing is written through it.
        SymbolFixture::Shape* square = static_cast<SymbolFixture::Shape*>(const_cast<void*>(m_frame.addresses["square"]));
        // Measures the offset on the object itself, as the distance in bytes from its start to
        // `sides`.
        const auto offset = reinterpret_cast<const char*>(&square->sides) - reinterpret_cast<const char*>(square);
        EXPECT_EQ(static_cast<DWORD>(offset), Dword(members[0], TI_GET_OFFSET));
    }
}

// Calls the provider directly, because Query always passes the captured module base and two rows
// need a wrong one.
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
