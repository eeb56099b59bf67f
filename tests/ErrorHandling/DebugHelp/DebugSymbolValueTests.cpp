// DebugSymbolValueTests.cpp - value texts of frame symbols: base types, fill patterns, texts and strings.
#include "ErrorHandling/DebugHelp/FillPattern.h"
#include "FakeTypeModel.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>


using namespace SymbolTests;
using namespace Qor::Platform;
using Qor::Core::FieldMap;

namespace {

// The value shown for one symbol of `type` whose bytes are `object`; empty when none is shown.
std::string ShownValue(const FakeTypeModel& m, DWORD type, const void* object)
{
    // The frame's context is built with a reference to this string, so it is declared first and
    // destroyed after the frame.
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(m, "v", type, AddressOf(object));
    const auto found = frame.Variables().find("v");
    // A symbol that was left out and one shown with an empty text both give an empty string here.
    // Tests that must tell the two apart enumerate on a SymbolFrame of their own and look at
    // Variables() directly.
    return found == frame.Variables().end() ? std::string() : found->second;
}

// A readable page followed by an unreadable one.
class PageEdge {
public:
    PageEdge() : m_size(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)))
    {
        // Both pages come from one mapping, so the second starts exactly where the first ends.
        // Taking away all access to the second then makes a read that runs over the edge fault at
        // the first byte too many.
        m_pages = static_cast<char*>(::mmap(nullptr, 2 * m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::mprotect(m_pages + m_size, m_size, PROT_NONE);
    }
    ~PageEdge() { ::munmap(m_pages, 2 * m_size); }
    // `count` bytes ending where the readable page ends.
    char* Tail(std::size_t count) const { return m_pages + m_size - count; }
    // The first byte of the protected page: not even one byte can be read from here.
    char* Unreadable() const { return m_pages + m_size; }

private:
    std::size_t m_size;
    char* m_pages;
};

// One symbol to show: its base type, the length the type reports, and its object bytes. Sixteen
// bytes are enough for the widest values in the table, such as __int128.
struct ValueCase {
    DWORD basicType;
    DWORD64 length;
    unsigned char bytes[16];
    const char* expected;
};

// The C++ type of the argument decides the reported length, so the literals in the table matter:
// 1.5 is a double of 8 bytes, 2.25f a float of 4, and std::int8_t(-5) a single byte.
template <class T> ValueCase Value(DWORD basicType, T value, const char* expected)
{
    // The empty braces zero all sixteen bytes, so those behind a shorter value are defined.
    ValueCase c = {basicType, sizeof(T), {}, expected};
    std::memcpy(c.bytes, &value, sizeof value);
    return c;
}

// The type names as libstdc++ spells them, including the space in "> >". The tests describe string
// types without members, so the name is what marks them as strings.
const std::wstring kString = L"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
const std::wstring kWideString = L"std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >";

} // namespace

TEST(DebugSymbolValue, BaseTypesAreReadAtTheirOwnLength)
{
    // Minus 2^100 and, below, 2^127 do not fit into 64 bits, so their expected digits come out
    // right when both 8-byte halves are read and joined. The signed one also needs its sign taken
    // from the upper half.
    const __int128 large = -(static_cast<__int128>(1) << 100);
    const unsigned __int128 largeUnsigned = static_cast<unsigned __int128>(1) << 127;
    // Some rows cover the edges of a kind: an HRESULT of 2 has a system message and gets it in
    // brackets, while 999999 stays a bare 0xf423f. Type 99 gives the text for an unknown base
    // type, and a variant yields an empty result.
    const ValueCase cases[] = {
        Value(btInt, 42, "42"),
        Value(btInt, -7, "-7"),
        Value(btInt, std::int8_t(-5), "-5"),
        Value(btUInt, std::uint8_t(200), "200"),
        Value(btInt, std::int16_t(-300), "-300"),
        Value(btUInt, 4000000000u, "4000000000"),
        Value(btInt, std::int64_t(-9000000000), "-9000000000"),
        Value(btULong, std::uint64_t(18446744073709551615u), "18446744073709551615"),
        Value(btLong, std::int32_t(-12), "-12"),
        Value(btInt, large, "-1267650600228229401496703205376"),
        Value(btUInt, largeUnsigned, "170141183460469231731687303715884105728"),
        Value(btBool, true, "true"),
        Value(btBool, false, "false"),
        Value(btFloat, 1.5, "1.5"),
        Value(btFloat, 2.25f, "2.25"),
        Value(btFloat, 1.0 / 3, "0.333333"),
        Value(btFloat, 1.25L, "1.25"),
        Value(btChar, 'q', "q"),
        Value(btWChar, L'Z', "Z"),
        Value(btWChar, u'Y', "Y"),
        Value(btVoid, std::uint8_t(0x2a), "0x2a"),
        Value(btBCD, 0x1234u, "BCD: 0x1234"),
        Value(btCurrency, 0xbeefu, "CURRENCY: 0xbeef"),
        Value(btDate, 0x10u, "DATE: 0x10"),
        Value(btComplex, 0x11u, "COMPLEX: 0x11"),
        Value(btBit, 0x1u, "BIT: 0x1"),
        Value(btHresult, 2u, "0x2 (No such file or directory)"),
        Value(btHresult, 999999u, "0xf423f"),
        Value(btVariant, 0x5u, ""),
        Value(99, 0x5u, "[UNKNOWN BasicType]"),
    };
    for (const ValueCase& c : cases) {
        // A new model for each row gives the type a module base of its own, so nothing remembered
        // for an earlier row can apply.
        FakeTypeModel m;
        EXPECT_EQ(c.expected, ShownValue(m, m.Basic(c.basicType, c.length), c.bytes))
            << "basic type " << c.basicType << ", length " << c.length;
    }
}

TEST(DebugSymbolValue, FillPatterns)
{
    // The rows fix what counts as filled. One repeated byte such as 0xCD must fill the whole
    // range, so a last byte of 0xCC spoils it. The FE EE and BA AD F0 0D patterns go by position:
    // FE FE fails, BA AD F0 0D BA AD passes although its second round is cut short, and BA AD
    // alone is too little. Zero bytes and an empty range are not filled.
    const struct {
        std::vector<unsigned char> bytes;
        bool filled;
    } cases[] = {
        {{0xCC, 0xCC, 0xCC, 0xCC}, true},
        {{0xFE, 0xEE, 0xFE, 0xEE}, true},
        {{0xFE, 0xFE}, false},
        {{0xAB}, true},
        {{0xFE}, true},
        {{0x00}, false},
        {{0xCD, 0xCD, 0xCD, 0xCC}, false},
        {{0xDD, 0xDD, 0xDD}, true},
        {{0xFD, 0xFD}, true},
        {{0xBA, 0xAD, 0xF0, 0x0D}, true},
        {{0xBA, 0xAD, 0xF0, 0x0D, 0xBA, 0xAD}, true},
        {{0xBA, 0xAD}, false},
        {{0xBA}, false},
        {{0xBA, 0xAD, 0xF0, 0x0E}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.filled, MSWindows::IsFillPattern(c.bytes.data(), c.bytes.size()))
            << ::testing::PrintToString(c.bytes);
    }
}

TEST(DebugSymbolValue, FilledValuesAreMarkedAndNotFollowed)
{
    FakeTypeModel m;
    const DWORD int4 = m.Basic(btInt, 4);
    // The pointee has a member on purpose: if the filled pointer were followed, an entry such as
    // "*p.x" could appear, and the comparison of the whole map below would fail.
    const DWORD pointer = m.Pointer(m.Udt(L"Point", 8, {m.Member(L"x", int4, 0)}));
    unsigned char uninitialised[8];
    std::memset(uninitialised, 0xCC, sizeof uninitialised);
    unsigned char wildPointer[8];
    std::memset(wildPointer, 0xCD, sizeof wildPointer);
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(m, "i", int4, AddressOf(uninitialised));
    frame.Enumerate(m, "p", pointer, AddressOf(wildPointer));
    EXPECT_EQ((FieldMap{{"i", "{Uninitialized}"}, {"p", "{Uninitialized Pointer}"}}), frame.Variables());
}

TEST(DebugSymbolValue, CharacterArraysAndPointersShowTheirText)
{
    // `full` has no terminator and `next` follows it without padding. Reading beyond the three
    // characters of the array would therefore give "xyzmmmm" and not "xyz".
    struct Texts {
        char abc[8];
        char full[3];
        char next[5];
    };
    FakeTypeModel m;
    const DWORD character = m.Basic(btChar, 1);
    const DWORD wide = m.Basic(btWChar, 4);
    const Texts texts = {"abc", {'x', 'y', 'z'}, "mmmm"};
    const char* pointer = texts.abc;
    const wchar_t wideText[8] = L"wide";
    const wchar_t accented[4] = {L'a', 0xe9, L'b', 0};
    EXPECT_EQ(" \"abc\"", ShownValue(m, m.Array(character, 8), texts.abc));
    EXPECT_EQ(" \"xyz\"", ShownValue(m, m.Array(character, 3), texts.full));
    // A pointer shows its address and then the text, whereas an array shows the text alone, still
    // with the leading space.
    EXPECT_EQ(Hex(texts.abc) + " \"abc\"", ShownValue(m, m.Pointer(character), &pointer));
    EXPECT_EQ(" \"wide\"", ShownValue(m, m.Array(wide, 8), wideText));
    // Without a locale of its own the program converts in the "C" locale, which has no é.
    EXPECT_EQ(" \"a?b\"", ShownValue(m, m.Array(wide, 4), accented));
}

TEST(DebugSymbolValue, TextBeforeAnUnreadablePageIsReadInHalvedCounts)
{
    FakeTypeModel m;
    const DWORD pointer = m.Pointer(m.Basic(btChar, 1));
    const PageEdge edge;
    // Five letters and the terminator take the last six readable bytes. A read of 8 characters
    // would cross into the protected page and one of 4 fits, so the text expected below is "hell"
    // and not "hello".
    std::memcpy(edge.Tail(6), "hello", 6);
    const char* tail = edge.Tail(6);
    const char* unreadable = edge.Unreadable();
    EXPECT_EQ(Hex(tail) + " \"hell\"", ShownValue(m, pointer, &tail));
    // With no readable character at all, the address is still shown, without a text.
    EXPECT_EQ(Hex(unreadable), ShownValue(m, pointer, &unreadable));
}

TEST(DebugSymbolValue, PointeeIsReadAtItsOwnLength)
{
    FakeTypeModel m;
    const PageEdge edge;
    // The bool is the last readable byte. Reading the pointee at a pointer's length of 8 would
    // touch the protected page, and "*p" would be lost.
    bool* const last = reinterpret_cast<bool*>(edge.Tail(1));
    *last = true;
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(m, "p", m.Pointer(m.Basic(btBool, 1)), AddressOf(&last));
    EXPECT_EQ((FieldMap{{"p", Hex(last)}, {"*p", "true"}}), frame.Variables());
}

// A pointer member is read as a pointer, whatever the length of what it points to.
TEST(DebugSymbolValue, PointerMemberIsReadAtThePointersLength)
{
    struct Labelled {
        const char* label;
        int n;
    };
    FakeTypeModel m;
    // The pointed-to char has length 1 and the pointer length 8. Taking the wrong one would read a
    // single byte of the address, and neither the address nor the text would match.
    const DWORD type = m.Udt(L"Labelled", 16, {m.Member(L"label", m.Pointer(m.Basic(btChar, 1)), 0),
                                               m.Member(L"n", m.Basic(btInt, 4), 8)});
    static const char kText[] = "abc";
    const Labelled labelled = {kText, 5};
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(m, "l", type, AddressOf(&labelled));
    EXPECT_EQ((FieldMap{{"l.label", Hex(kText) + " \"abc\""}, {"l.n", "5"}}), frame.Variables());
}

TEST(DebugSymbolValue, StringsShowTheirText)
{
    FakeTypeModel m;
    const DWORD narrow = m.Udt(kString, 32, {});
    const DWORD wide = m.Udt(kWideString, 32, {});
    // The strings cover both places where libstdc++ keeps text. "short" lies in the buffer inside
    // the object, which holds up to 15 characters, and the 100 characters of `heap` lie outside
    // it. For wchar_t of 4 bytes the same buffer holds 3 characters and a terminator, so "abc"
    // just fits.
    const std::string local = "short";
    const std::string heap(100, 'h');
    const std::string empty;
    const std::string huge(5000, 'x');
    const std::wstring wideLocal = L"abc";
    const std::wstring wideHeap = L"longer than the local buffer";
    EXPECT_EQ("short", ShownValue(m, narrow, &local));
    EXPECT_EQ(heap, ShownValue(m, narrow, &heap));
    // Long texts are cut: of 5000 characters the first 4096 are shown.
    EXPECT_EQ(huge.substr(0, 4096), ShownValue(m, narrow, &huge));
    EXPECT_EQ("abc", ShownValue(m, wide, &wideLocal));
    EXPECT_EQ("longer than the local buffer", ShownValue(m, wide, &wideHeap));
    std::string lastThis;
    SymbolFrame frame(lastThis);
    // ShownValue would return an empty string for a missing entry too, so the map itself is
    // compared to prove that an empty string is listed.
    frame.Enumerate(m, "e", narrow, AddressOf(&empty));
    EXPECT_EQ((FieldMap{{"e", ""}}), frame.Variables());
}

TEST(DebugSymbolValue, StringMemberIsShownUnderItsFullName)
{
    struct Named {
        int id;
        std::string name;
    };
    FakeTypeModel m;
    // Size and offset are taken from the real struct, because the compiler pads between `id` and
    // `name` to align the string.
    const DWORD type = m.Udt(L"Named", sizeof(Named), {m.Member(L"id", m.Basic(btInt, 4), 0),
                                                       m.Member(L"name", m.Udt(kString, 32, {}), offsetof(Named, name))});
    const Named named = {7, "seven"};
    std::string lastThis;
    SymbolFrame frame(lastThis);
    frame.Enumerate(m, "n", type, AddressOf(&named));
    EXPECT_EQ((FieldMap{{"n.id", "7"}, {"n.name", "seven"}}), frame.Variables());
}

// String objects that were never constructed: a fill pattern is marked; a size beyond the capacity
// or a text pointer into unmapped memory leaves the string out.
TEST(DebugSymbolValue, StringsThatCannotHoldTextAreMarkedOrLeftOut)
{
    FakeTypeModel m;
    const DWORD narrow = m.Udt(kString, 32, {});
    const char text[] = "garbage";
    // Builds the four 8-byte words of a libstdc++ string: text pointer, size, and 16 bytes that
    // hold either the capacity or the local buffer.
    const auto object = [](DWORD64 pointer, DWORD64 size, DWORD64 capacity) {
        return std::vector<DWORD64>{pointer, size, capacity, 0};
    };
    std::vector<DWORD64> filled(4);
    std::memset(filled.data(), 0xCC, 32);
    // The text pointer is readable and lies outside the object, so the third word counts as
    // capacity. The size of 1000000 against a capacity of 10 is the one thing wrong.
    const std::vector<DWORD64> tooLong = object(AddressOf(text), 1000000, 10);
    // Size 5 is within capacity 20, so the sizes agree and it is the read at address 16 that
    // fails.
    const std::vector<DWORD64> unmapped = object(16, 5, 20);
    std::vector<DWORD64> localTooLong = object(0, 16, 0);
    // Pointing the text at the object's own third word makes the string a local one. The limit is
    // then 15 characters, whatever the third word holds, and a size of 16 is one too many.
    localTooLong[0] = AddressOf(&localTooLong[2]);
    EXPECT_EQ("{Uninitialized Object}", ShownValue(m, narrow, filled.data()));
    const struct {
        const char* what;
        // A reference, because a copy of `localTooLong` would still point into the buffer of the
        // original and no longer look like a local string.
        const std::vector<DWORD64>& object;
    } leftOut[] = {{"size above capacity", tooLong}, {"unmapped text", unmapped}, {"local size above 15", localTooLong}};
    for (const auto& c : leftOut) {
        std::string lastThis;
        SymbolFrame frame(lastThis);
        frame.Enumerate(m, "s", narrow, AddressOf(c.object.data()));
        EXPECT_TRUE(frame.Variables().empty()) << c.what;
    }
}
