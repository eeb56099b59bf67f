// DebugSymbolTests.cpp - type names, expansion and qualification of frame symbols against a fake type model.
#include "FakeTypeModel.h"

#include <gtest/gtest.h>


using namespace SymbolTests;
using namespace Qor::Platform;
using Qor::Core::FieldMap;

namespace {

struct Point {
    int x;
    int y;
};

} // namespace

TEST(DebugSymbol, TypeNamesFollowTheTypeChain)
{
    FakeTypeModel m;
    const DWORD int4 = m.Basic(btInt, 4);
    const DWORD character = m.Basic(btChar, 1);
    const DWORD nothing = m.Basic(btVoid, 0);
    FakeType argument;
    argument.tag = SymTagFunctionArgType;
    argument.type = int4;
    const DWORD intArgument = m.Add(argument);
    argument.type = character;
    const DWORD charArgument = m.Add(argument);
    FakeType function;
    function.tag = SymTagFunctionType;
    function.type = int4;
    function.children = std::vector<DWORD>{intArgument, charArgument};
    const DWORD intFunction = m.Add(function);
    function.type = nothing;
    function.children = std::vector<DWORD>{};
    const DWORD voidFunction = m.Add(function);
    FakeType enumeration;
    enumeration.tag = SymTagEnum;
    enumeration.name = L"Qor::Color";
    FakeType vtable;
    vtable.tag = SymTagVTable;
    vtable.name = L"_vptr.Widget";
    const struct {
        DWORD type;
        const char* name;
    } cases[] = {
        {m.Basic(btNoType, 0), "[NO TYPE]"},
        {nothing, "void"},
        {character, "char"},
        {m.Basic(btWChar, 4), "UNICODE_CHAR"},
        {m.Basic(btInt, 1), "int"},
        {m.Basic(btInt, 2), "short"},
        {int4, "int"},
        {m.Basic(btInt, 8), "_int64"},
        {m.Basic(btUInt, 2), "unsigned short"},
        {m.Basic(btUInt, 4), "unsigned int"},
        {m.Basic(btUInt, 8), "unsigned _int64"},
        {m.Basic(btFloat, 8), "float"},
        {m.Basic(btFloat, 16), "float"},
        {m.Basic(btBCD, 4), "BCD"},
        {m.Basic(btBool, 1), "bool"},
        {m.Basic(btLong, 4), "long"},
        {m.Basic(btULong, 4), "unsigned long"},
        {m.Basic(btCurrency, 8), "CURRENCY"},
        {m.Basic(btDate, 8), "DATE"},
        {m.Basic(btVariant, 16), "VARIANT"},
        {m.Basic(btComplex, 8), "COMPLEX"},
        {m.Basic(btBit, 1), "bit"},
        {m.Basic(btBSTR, 8), "BSTR"},
        {m.Basic(btHresult, 4), "HRESULT"},
        {m.Basic(99, 4), "[UNKNOWN BasicType]"},
        {m.Pointer(int4), "int *"},
        {m.Pointer(m.Pointer(character)), "char * *"},
        {m.Array(int4, 10), "int[10]"},
        {m.Array(m.Pointer(character), 3), "char *[3]"},
        {m.Udt(L"Qor::Point", 8, {}), "Qor::Point"},
        {m.Add(enumeration), "Qor::Color"},
        {intFunction, "int( int, char )"},
        {voidFunction, "void(  )"},
        {m.Pointer(intFunction), "int( int, char ) *"},
        {m.Add(vtable), "__vfptr"},
    };
    std::string lastThis;
    SymbolFrame frame(lastThis);
    for (const auto& c : cases) {
        MSWindows::DebugSymbol symbol = frame.Symbol(m, "v", c.type, 0);
        ASSERT_TRUE(symbol.IsValid()) << c.name;
        EXPECT_TRUE(symbol.ResolveType()) << c.name;
        EXPECT_EQ(c.name, symbol.TypeName());
    }
}

TEST(DebugSymbol, DataSymbolTakesItsOwnNameAndItsTypesName)
{
    FakeTypeModel m;
    const DWORD member = m.Member(L"count", m.Basic(btUInt, 4), 0);
    std::string lastThis;
    SymbolFrame frame(lastThis);
    MSWindows::DebugSymbol symbol = frame.Symbol(m, "", member, 0);
    ASSERT_TRUE(symbol.ResolveType());
    EXPECT_EQ("count", symbol.Name());
    EXPECT_EQ("unsigned int", symbol.TypeName());
}

TEST(DebugSymbol, PointerShowsItsValueAndThePointeesMembers)
{
    FakeTypeModel m;
    const DWORD int4 = m.Basic(btInt, 4);
    const DWORD pointer = m.Pointer(m.Udt(L"Point", 8, {m.Member(L"x", int4, 0), m.Member(L"y", int4, 4)}));
    Point target = {3, 4};
    Point* p = &target;
    Point* none = nullptr;
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(m, "p", pointer, AddressOf(&p));
    frame.Enumerate(m, "none", pointer, AddressOf(&none));
    EXPECT_EQ((FieldMap{{"p", Hex(&target)}, {"*p.x", "3"}, {"*p.y", "4"}, {"none", "0x0"}}), frame.Variables());
}

TEST(DebugSymbol, ArraysShowTheirFirstAndLastElements)
{
    FakeTypeModel m;
    const DWORD int4 = m.Basic(btInt, 4);
    const DWORD point = m.Udt(L"Point", 8, {m.Member(L"x", int4, 0), m.Member(L"y", int4, 4)});
    int ten[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    int one[1] = {7};
    Point points[3] = {{1, 2}, {3, 4}, {5, 6}};
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(m, "a", m.Array(int4, 10), AddressOf(ten));
    frame.Enumerate(m, "b", m.Array(int4, 1), AddressOf(one));
    frame.Enumerate(m, "c", m.Array(point, 3), AddressOf(points));
    EXPECT_EQ((FieldMap{{"a[0]", "10"}, {"a[9]", "19"}, {"b[0]", "7"}, {"c[0].x", "1"}, {"c[0].y", "2"}, {"c[2].x", "5"},
                        {"c[2].y", "6"}}),
              frame.Variables());
}

TEST(DebugSymbol, NestingStopsAtTheDepthLimit)
{
    struct Level3 {
        int i;
        Point d;
    };
    struct Level2 {
        int i;
        Level3 c;
    };
    struct Level1 {
        int i;
        Level2 b;
    };
    FakeTypeModel m;
    const DWORD int4 = m.Basic(btInt, 4);
    const DWORD point = m.Udt(L"Point", 8, {m.Member(L"x", int4, 0)});
    const DWORD level3 = m.Udt(L"Level3", 12, {m.Member(L"i", int4, 0), m.Member(L"d", point, 4)});
    const DWORD level2 = m.Udt(L"Level2", 16, {m.Member(L"i", int4, 0), m.Member(L"c", level3, 4)});
    const DWORD level1 = m.Udt(L"Level1", 20, {m.Member(L"i", int4, 0), m.Member(L"b", level2, 4)});
    const Level1 s = {1, {2, {3, {4, 5}}}};
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(m, "s", level1, AddressOf(&s));
    EXPECT_EQ((FieldMap{{"s.i", "1"}, {"s.b.i", "2"}, {"s.b.c.i", "3"}}), frame.Variables());
}

TEST(DebugSymbol, ArrayMemberIsShownOnlyWhenItsTypeIsFirstExpanded)
{
    struct WithArray {
        int n;
        int values[2];
    };
    FakeTypeModel m;
    const DWORD int4 = m.Basic(btInt, 4);
    const DWORD type = m.Udt(L"WithArray", 12, {m.Member(L"n", int4, 0), m.Member(L"values", m.Array(int4, 2), 4)});
    const WithArray first = {1, {2, 3}};
    const WithArray second = {4, {5, 6}};
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(m, "first", type, AddressOf(&first));
    frame.Enumerate(m, "second", type, AddressOf(&second));
    EXPECT_EQ((FieldMap{{"first.n", "1"}, {"first.values[0]", "2"}, {"first.values[1]", "3"}, {"second.n", "4"}}),
              frame.Variables());
}

// One type id in two modules: the members found for the first never stand for the second's.
TEST(DebugSymbol, MemberCacheKeepsModulesApart)
{
    FakeTypeModel first;
    FakeTypeModel second;
    const DWORD firstInt = first.Basic(btInt, 4);
    const DWORD counter = first.Member(L"counter", firstInt, 0, DataIsStaticMember);
    const DWORD firstType = first.Udt(L"First", 4, {counter, first.Member(L"x", firstInt, 0)});
    const DWORD secondInt = second.Basic(btInt, 4);
    const DWORD z = second.Member(L"z", secondInt, 0);
    second.Basic(btBool, 1);
    const DWORD secondType = second.Udt(L"Second", 4, {z});
    ASSERT_EQ(firstType, secondType);
    const int a = 1;
    const int b = 2;
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(first, "a", firstType, AddressOf(&a));
    frame.Enumerate(second, "b", secondType, AddressOf(&b));
    EXPECT_EQ((FieldMap{{"a.x", "1"}, {"b.z", "2"}}), frame.Variables());
}

TEST(DebugSymbol, LibraryInternalsAndStringStreamsAreNeverShown)
{
    const wchar_t* const hidden[] = {
        L"Qor::Core::CodeContext",
        L"Qor::Core::Error",
        L"std::__cxx11::basic_stringstream<char, std::char_traits<char>, std::allocator<char> >",
        L"std::__cxx11::basic_ostringstream<char, std::char_traits<char>, std::allocator<char> >",
        L"std::__cxx11::basic_istringstream<char, std::char_traits<char>, std::allocator<char> >",
        L"std::__cxx11::basic_stringstream<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >",
        L"std::__cxx11::basic_ostringstream<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >",
        L"std::__cxx11::basic_istringstream<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >",
    };
    const int value = 9;
    const int* pointer = &value;
    for (const wchar_t* name : hidden) {
        FakeTypeModel m;
        const DWORD type = m.Udt(name, 4, {m.Member(L"n", m.Basic(btInt, 4), 0)});
        std::string lastThis;
        SymbolFrame frame(lastThis);
        frame.Enumerate(m, "v", type, AddressOf(&value));
        EXPECT_TRUE(frame.Variables().empty()) << frame.Variables().begin()->first;
    }
    FakeTypeModel m;
    const DWORD error = m.Udt(L"Qor::Core::Error", 4, {m.Member(L"n", m.Basic(btInt, 4), 0)});
    const DWORD other = m.Udt(L"Qor::Core::Other", 4, {m.Member(L"n", m.Basic(btInt, 4), 0)});
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(m, "e", m.Pointer(error), AddressOf(&pointer));
    frame.Enumerate(m, "o", other, AddressOf(&value));
    EXPECT_EQ((FieldMap{{"o.n", "9"}}), frame.Variables());
}

TEST(DebugSymbol, SuccessiveFramesOfOneClassShowThisOnce)
{
    FakeTypeModel m;
    const DWORD int4 = m.Basic(btInt, 4);
    const DWORD widget = m.Pointer(m.Udt(L"Widget", 4, {m.Member(L"w", int4, 0)}));
    const DWORD gadget = m.Pointer(m.Udt(L"Gadget", 4, {m.Member(L"g", int4, 0)}));
    const int object = 5;
    const int* self = &object;
    std::string lastThis;
    SymbolFrame inner(lastThis), caller(lastThis), outer(lastThis), outermost(lastThis);
    inner.Enumerate(m, "this", widget, AddressOf(&self));
    caller.Enumerate(m, "this", widget, AddressOf(&self));
    outer.Enumerate(m, "this", gadget, AddressOf(&self));
    outermost.Enumerate(m, "this", widget, AddressOf(&self));
    EXPECT_EQ((FieldMap{{"this", Hex(&object)}, {"*this.w", "5"}}), inner.Variables());
    EXPECT_TRUE(caller.Variables().empty());
    EXPECT_EQ((FieldMap{{"this", Hex(&object)}, {"*this.g", "5"}}), outer.Variables());
    EXPECT_EQ((FieldMap{{"this", Hex(&object)}, {"*this.w", "5"}}), outermost.Variables());
}

TEST(DebugSymbol, SymbolsThatCannotBeTypedOrReadAreLeftOut)
{
    FakeTypeModel m;
    const DWORD int4 = m.Basic(btInt, 4);
    FakeType untyped;
    untyped.tag = SymTagBaseType;
    untyped.length = 4;
    FakeType function;
    function.tag = SymTagFunction;
    const DWORD cycle = m.Pointer(0);
    m[cycle].type = cycle;
    FakeType returnsItself;
    returnsItself.tag = SymTagFunctionType;
    returnsItself.children = std::vector<DWORD>{};
    const DWORD recursiveFunction = m.Add(returnsItself);
    m[recursiveFunction].type = m.Pointer(recursiveFunction);
    const int value = 3;
    const struct {
        const char* what;
        DWORD type;
        DWORD64 address;
        DWORD flags;
    } cases[] = {
        {"unknown type", 9999, AddressOf(&value), 0},
        {"pointer to an unknown type", m.Pointer(9999), AddressOf(&value), 0},
        {"base type without a basic type", m.Add(untyped), AddressOf(&value), 0},
        {"function", m.Add(function), AddressOf(&value), 0},
        {"pointer to itself", cycle, AddressOf(&value), 0},
        {"function type returning a pointer to itself", m.Pointer(recursiveFunction), AddressOf(&value), 0},
        {"register", int4, AddressOf(&value), kSYMFLAG_REGISTER},
        {"register-relative", int4, AddressOf(&value), kSYMFLAG_REGREL},
        {"frame-relative", int4, AddressOf(&value), kSYMFLAG_FRAMEREL},
        {"unmapped address", int4, 16, 0},
    };
    for (const auto& c : cases) {
        std::string lastThis;
        SymbolFrame frame(lastThis);
        EXPECT_NO_THROW(frame.Enumerate(m, "v", c.type, c.address, c.flags)) << c.what;
        EXPECT_TRUE(frame.Variables().empty()) << c.what;
    }
    std::string lastThis;
    SymbolFrame frame(lastThis);
    MSWindows::DebugSymbol symbol = frame.Symbol(m, "v", int4, AddressOf(&value), kSYMFLAG_REGREL);
    ASSERT_TRUE(symbol.ResolveType());
    EXPECT_FALSE(symbol.ReadValue());
    EXPECT_EQ("{Failed to Determine Address}", symbol.ValueText());
}

// A member whose type cannot be resolved is left out; its neighbours are shown, in later
// expansions too.
TEST(DebugSymbol, MemberThatCannotBeTypedLeavesItsNeighbours)
{
    FakeTypeModel m;
    const DWORD int4 = m.Basic(btInt, 4);
    FakeType broken;
    broken.tag = SymTagData;
    broken.name = L"broken";
    broken.dataKind = DataIsMember;
    const DWORD type = m.Udt(L"Point", 8, {m.Add(broken), m.Member(L"y", int4, 4)});
    const Point first = {1, 2};
    const Point second = {3, 4};
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(m, "first", type, AddressOf(&first));
    frame.Enumerate(m, "second", type, AddressOf(&second));
    EXPECT_EQ((FieldMap{{"first.y", "2"}, {"second.y", "4"}}), frame.Variables());
}
