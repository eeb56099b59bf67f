// DataStreamTests.cpp - the binary encoding of typed values: golden byte layouts, round trips,
// refused values and damaged input.
#include "StreamTestSupport.h"

#include "Infrastructure/QorCore/DataStream.h"
#include "TestSupport/ExpectRaised.h"

#include <gtest/gtest.h>

#include <limits>

using namespace StreamTest;
using TestSupport::ExpectRaised;

namespace {

// Pins down the byte layout of typed values and checks that they read back equal. Numbers are
// written least significant byte first, and strings as a four-byte count of units followed by the
// characters, two bytes to a wide unit. The expected hex texts are the format itself, so a change
// to them means that data written earlier no longer reads back. The remaining tests cover values
// refused before a byte is written and input that ends too soon.
void WriteTypedRecord(DataOutputStream& out)
{
    out << 'a' << short(-16) << static_cast<unsigned short>(16) << -32 << 32u << int64(-64) << uint64(64) << 1.0f
        << 2.0;
}

// By value the bytes are 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8 = 41, with nothing between them for
// alignment. The short -16 is 0xFFF0 and appears as F0 FF; 1.0f is 0x3F800000 and appears as 00 00
// 80 3F.
const char* const kTYPED_RECORD = "61 F0 FF 10 00 E0 FF FF FF 20 00 00 00 C0 FF FF FF FF FF FF FF "
                                  "40 00 00 00 00 00 00 00 00 00 80 3F 00 00 00 00 00 00 00 40";

// Takes a plain function pointer, which a lambda without captures converts to. The bytes are read
// from the sink with no flush, so the data stream must pass each value straight on.
std::string Encode(void (*write)(DataOutputStream&))
{
    MemorySink sink;
    DataOutputStream out(sink);
    write(out);
    return sink.bytes;
}

} // namespace

TEST(DataStreamLayout, TypedRecordIsFortyOneBytes)
{
    const std::string bytes = Encode(WriteTypedRecord);
    EXPECT_EQ(41u, bytes.size());
    EXPECT_EQ(kTYPED_RECORD, Hex(bytes));
}

TEST(DataStreamLayout, RecordWithStringsIsOneHundredTwentyThreeBytes)
{
    const std::string bytes = Encode([](DataOutputStream& out) {
        WriteTypedRecord(out);
        out << std::string("QorString value") << std::string("AsciiString value") << std::wstring(L"UnicodeString value");
    });
    ASSERT_EQ(123u, bytes.size());
    EXPECT_EQ(kTYPED_RECORD, Hex(bytes.substr(0, 41)));
    // The strings follow the 41 bytes of the record: count at 41, 15 characters from 45, the next
    // count at 60, its 17 characters from 64, the wide count at 81 and 38 bytes from 85, which
    // ends at 123.
    EXPECT_EQ("0F 00 00 00", Hex(bytes.substr(41, 4)));
    EXPECT_EQ("QorString value", bytes.substr(45, 15));
    EXPECT_EQ("11 00 00 00", Hex(bytes.substr(60, 4)));
    // The wide count 0x13 is 19 units, not the 38 bytes they take up.
    EXPECT_EQ("13 00 00 00 55 00 6E 00", Hex(bytes.substr(81, 8)));
}

TEST(DataStreamLayout, ValuesOfEachType)
{
    struct Case {
        void (*write)(DataOutputStream&);
        const char* hex;
    };
    // A long takes four bytes in the stream whatever its size in memory. U+1F600 is one wide
    // character here but is written as the two units D83D and DE00, so its count is 2.
    const Case cases[] = {
        {[](DataOutputStream& o) { o << true << false; }, "01 00"},
        {[](DataOutputStream& o) { o << static_cast<signed char>(-1) << static_cast<unsigned char>(200); }, "FF C8"},
        {[](DataOutputStream& o) { o << -2L; }, "FE FF FF FF"},
        {[](DataOutputStream& o) { o << 4294967295UL; }, "FF FF FF FF"},
        {[](DataOutputStream& o) { o << std::string("abc"); }, "03 00 00 00 61 62 63"},
        {[](DataOutputStream& o) { o << std::wstring(L"ab"); }, "02 00 00 00 61 00 62 00"},
        {[](DataOutputStream& o) { o << std::string(); }, "00 00 00 00"},
        {[](DataOutputStream& o) { o << std::wstring(L"\U0001F600"); }, "02 00 00 00 3D D8 00 DE"},
        {[](DataOutputStream& o) { o << int64(0x0102030405060708LL); }, "08 07 06 05 04 03 02 01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hex, Hex(Encode(c.write)));
    }
}

TEST(DataStreamLayout, StringsAreOneCountWriteAndOneCharacterWrite)
{
    MemorySink sink;
    DataOutputStream out(sink);
    out << std::string("abc") << std::string() << std::wstring(L"xy");
    // The empty string adds its count and no second write, which is why a "w4" stands alone in the
    // middle. The last two entries are the count of the wide string and its two units of two
    // bytes.
    EXPECT_EQ((std::vector<std::string>{"w4", "w3", "w4", "w4", "w4"}), sink.calls);
}

TEST(DataStreamRoundTrip, TypedRecordReadsBackEqual)
{
    MemorySource source(Encode([](DataOutputStream& out) {
        WriteTypedRecord(out);
        // These are the smallest signed value that fits four bytes, and an unsigned one above the
        // signed range, so widening each with the wrong sign would show.
        out << -2147483647L - 1 << 4000000000UL << true;
    }));
    DataInputStream in(source);
    char c;
    short s;
    unsigned short us;
    int i;
    unsigned int ui;
    int64 l;
    uint64 ul;
    float f;
    double d;
    long sl;
    unsigned long usl;
    bool b;
    in >> c >> s >> us >> i >> ui >> l >> ul >> f >> d >> sl >> usl >> b;
    EXPECT_EQ('a', c);
    EXPECT_EQ(-16, s);
    EXPECT_EQ(16, us);
    EXPECT_EQ(-32, i);
    EXPECT_EQ(32u, ui);
    EXPECT_EQ(-64, l);
    EXPECT_EQ(64u, ul);
    EXPECT_EQ(1.0f, f);
    EXPECT_EQ(2.0, d);
    EXPECT_EQ(-2147483648L, sl); // sign-extended to 64 bits
    EXPECT_EQ(4000000000UL, usl); // zero-extended
    EXPECT_TRUE(b);
}

TEST(DataStreamRoundTrip, StringsOnBothSidesOfTheStackBufferAndLongOnes)
{
    // 255 and 256 narrow characters, and 127 and 128 wide ones at two bytes each, fall on both
    // sides of 256 bytes. The wide texts also hold a character written as two units and a lone
    // surrogate.
    const std::string texts[] = {std::string(255, 'x'), std::string(256, 'y'), std::string(200000, 'z'), "é\n\0q"};
    const std::wstring wide[] = {std::wstring(127, L'a'), std::wstring(128, L'b'), L"\U0001F600 \xD800 x",
                                 std::wstring(70000, L'\u20AC')};
    MemorySink sink;
    DataOutputStream out(sink);
    for (const std::string& text : texts) {
        out << text;
    }
    for (const std::wstring& text : wide) {
        out << text;
    }
    MemorySource source(sink.bytes, 1000);
    DataInputStream in(source);
    for (const std::string& text : texts) {
        // Starting from a filled string shows that reading replaces the old content and does not
        // append to it.
        std::string read = "old content";
        in >> read;
        EXPECT_EQ(text, read);
    }
    for (const std::wstring& text : wide) {
        std::wstring read = L"old";
        in >> read;
        EXPECT_TRUE(text == read) << text.size() << " " << read.size();
    }
}

TEST(DataStreamRead, AnyNonZeroBoolByteIsTrue)
{
    // The length is given because the text begins with a zero byte and would otherwise be empty.
    MemorySource source(std::string("\x00\x01\x02\xFF", 4));
    DataInputStream in(source);
    bool values[4];
    in >> values[0] >> values[1] >> values[2] >> values[3];
    EXPECT_FALSE(values[0]);
    EXPECT_TRUE(values[1]);
    EXPECT_TRUE(values[2]);
    EXPECT_TRUE(values[3]);
}

TEST(DataStreamRead, EndOfStreamReportsBytesReadOfRequested)
{
    struct Case {
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"ab", "Hit end-of-stream after reading 2 bytes of a 4 byte read"},
        {"", "Hit end-of-stream after reading 0 bytes of a 1 byte read"},
    };
    MemorySource shortInt(cases[0].bytes);
    DataInputStream intIn(shortInt);
    int value = 0;
    const auto intError = ExpectRaised<XIOEndOfStream>([&] { intIn >> value; });
    ASSERT_TRUE(intError);
    EXPECT_STREQ(cases[0].message, intError->what());

    MemorySource empty(cases[1].bytes);
    DataInputStream charIn(empty);
    char c = 0;
    const auto charError = ExpectRaised<XIOEndOfStream>([&] { charIn >> c; });
    ASSERT_TRUE(charError);
    EXPECT_STREQ(cases[1].message, charError->what());
}

TEST(DataStreamRead, EndOfStringReportsTheBytesOfItsCharactersReadOfTheirWholeCount)
{
    struct Case {
        unsigned int count; // of units
        bool wide;
        std::size_t given; // bytes after the count
        const char* message;
    };
    // The message gives bytes, so 1000 wide units appear as 2000. Several cases end after more
    // than 65536 bytes, where the figures must still be totals for the whole string and not those
    // of the last piece read.
    const Case cases[] = {
        {100, false, 60, "Hit end-of-stream after reading 60 bytes of a 100 byte read"},
        {1000, true, 1500, "Hit end-of-stream after reading 1500 bytes of a 2000 byte read"},
        {65536, false, 3, "Hit end-of-stream after reading 3 bytes of a 65536 byte read"},
        {70000, false, 65539, "Hit end-of-stream after reading 65539 bytes of a 70000 byte read"},
        {40000, true, 70000, "Hit end-of-stream after reading 70000 bytes of a 80000 byte read"},
        {200000, false, 140000, "Hit end-of-stream after reading 140000 bytes of a 200000 byte read"},
    };
    for (const Case& c : cases) {
        MemorySink count;
        // Writes just the count through a temporary stream, so the source can announce more
        // characters than it holds.
        DataOutputStream(count) << c.count;
        MemorySource source(count.bytes + std::string(c.given, 'q'), 1000);
        DataInputStream in(source);
        std::string narrow;
        std::wstring wide;
        const auto error = ExpectRaised<XIOEndOfStream>([&] {
            if (c.wide) {
                in >> wide;
            } else {
                in >> narrow;
            }
        });
        ASSERT_TRUE(error) << c.message;
        EXPECT_STREQ(c.message, error->what());
    }
}

TEST(DataStreamRead, HugeCountEndsAtTheRealEndWithoutAllocatingIt)
{
    // A count of 0xFFFFFFFF wide units would ask for 8 GiB at once.
    for (const bool wideText : {false, true}) {
        // The count announces over four billion units, and 100000 bytes follow. Reading has to
        // find the end from the data, not trust the count for its memory.
        MemorySource source(std::string("\xFF\xFF\xFF\xFF", 4) + std::string(100000, 'q'));
        DataInputStream in(source);
        std::string narrow = "kept";
        std::wstring wide = L"kept";
        const auto error = ExpectRaised<XIOEndOfStream>([&] {
            if (wideText) {
                in >> wide;
            } else {
                in >> narrow;
            }
        });
        ASSERT_TRUE(error);
        // The target strings keep their old value when the read fails, so a caller does not see
        // half a string.
        EXPECT_EQ("kept", narrow);
        EXPECT_TRUE(wide == L"kept");
    }
}

TEST(DataStreamRead, SourceGivingNoBytesCountsAsEnded)
{
    class Stalled : public BinaryInputStream {
    public:
        int Read() override { return -1; }
        // A result of 0 brings no progress and no end mark; a loop waiting for a negative result
        // would not finish.
        int64 Read(void*, int64) override { return 0; }
        uint64 AvailableBytes() override { return 0; }
    } source;
    DataInputStream in(source);
    char buffer[4];
    const auto error = ExpectRaised<XIOEndOfStream>([&] { in.ReadFully(buffer, 4); });
    ASSERT_TRUE(error);
    EXPECT_STREQ("Hit end-of-stream after reading 0 bytes of a 4 byte read", error->what());
}

TEST(DataStreamWrite, ValuesThatDoNotFitAreRefusedNotTruncated)
{
    MemorySink sink;
    DataOutputStream out(sink);
    // The numbers lie one step outside what four bytes hold: cut down, 4294967296 would be stored
    // as 0. 0x110000 is one past the last Unicode code point.
    ExpectRaised<InvalidParameter>([&] { out << 2147483648L; });
    ExpectRaised<InvalidParameter>([&] { out << -2147483649L; });
    ExpectRaised<InvalidParameter>([&] { out << 4294967296UL; });
    ExpectRaised<InvalidParameter>([&] { out << std::wstring(1, static_cast<wchar_t>(0x110000)); });
    // The refusal comes before the first byte; a string's count without its characters would throw
    // off whatever is read next.
    EXPECT_TRUE(sink.bytes.empty());
}

TEST(DataStreamWrite, WideHighSurrogateBeforeALowOneIsRefusedAndLoneOnesRoundTrip)
{
    const auto high = static_cast<wchar_t>(0xD800);
    const auto low = static_cast<wchar_t>(0xDFFF);
    // As separate wide characters the two surrogates would produce the same units as a single
    // character: D800 DFFF reads back as U+103FF, one character instead of two. Such text cannot
    // survive a round trip and is refused.
    const std::wstring pairs[] = {{high, low}, {L'a', static_cast<wchar_t>(0xDBFF), static_cast<wchar_t>(0xDC00), L'b'},
                                  {L'\U0001F600', high, low}};
    for (const std::wstring& text : pairs) {
        MemorySink sink;
        DataOutputStream out(sink);
        const auto error = ExpectRaised<InvalidParameter>([&] { out << text; });
        ASSERT_TRUE(error) << text.size();
        EXPECT_NE(std::string::npos, std::string(error->what()).find("a high surrogate followed by a low one"))
            << error->what();
        EXPECT_TRUE(sink.bytes.empty());
    }

    // None of these has a high surrogate directly before a low one, so they stay unambiguous. In
    // the last, U+1F600 becomes D83D DE00, and the DFFF after it follows a low unit, so it is read
    // as a character of its own.
    const std::wstring lone[] = {{low, high}, {high, L'x', low}, {high, high}, {low}, {L'\U0001F600', low}};
    for (const std::wstring& text : lone) {
        MemorySink sink;
        DataOutputStream out(sink);
        out << text;
        MemorySource source(sink.bytes);
        DataInputStream in(source);
        std::wstring read;
        in >> read;
        EXPECT_TRUE(text == read) << text.size() << " " << read.size();
    }
}
