// AdapterTests.cpp - standard streams and iterator ranges as binary streams.
#include "Infrastructure/QorCore/BinaryStreamAdapter.h"
#include "Infrastructure/QorCore/DataStream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace Qor::Core;

// Reads iterator ranges and standard streams through the binary input adapters and checks
// single-byte reads, block reads, skips and available counts against known contents. Elements
// wider than a byte are taken apart least significant byte first, and the available count then
// runs in bytes, not elements. The last test sends typed values through one string stream in both
// directions, so the order of writing and reading must match.
TEST(IteratorAdapter, CharactersAboveOneHundredTwentySevenAreBytes)
{
    const std::string text = "a\xFF\xFE\x80z";
    IteratorBinaryInputAdapter<std::string::const_iterator> in(text.begin(), text.end());
    std::string read(text.size(), '\0');
    // Bytes of 128 and above are negative where char is signed; read as such, they could be taken
    // for an end mark.
    EXPECT_EQ(static_cast<int64>(text.size()), in.Read(&read[0], static_cast<int64>(text.size())));
    EXPECT_EQ(text, read);
    IteratorBinaryInputAdapter<std::string::const_iterator> bytes(text.begin(), text.end());
    EXPECT_EQ('a', bytes.Read());
    EXPECT_EQ(255, bytes.Read());
    EXPECT_EQ(254, bytes.Read());
}

TEST(IteratorAdapter, IntsComeOutLeastSignificantByteFirst)
{
    std::vector<int> values(5000);
    for (int i = 0; i < 5000; ++i) {
        values[i] = i * 254 - 300000; // negative ones and the bytes FE and FF among them
    }
    IteratorBinaryInputAdapter<std::vector<int>::const_iterator> in(values.begin(), values.end());
    std::vector<unsigned char> bytes(20000);
    ASSERT_EQ(20000, in.Read(bytes.data(), 20000));
    for (int i = 0; i < 5000; ++i) {
        // The top byte is made unsigned before its shift, because a promoted int shifted by 24
        // would run into the sign bit. The first value, -300000, is 0xFFFB6C20 and arrives as 20
        // 6C FB FF.
        const unsigned int value = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                                   static_cast<unsigned int>(bytes[4 * i + 3]) << 24;
        ASSERT_EQ(values[i], static_cast<int>(value)) << i;
    }
    EXPECT_EQ(-1, in.Read());
}

TEST(IteratorAdapter, AvailableBytesCountsTheRestOfTheCurrentElement)
{
    const int values[] = {1, -1, 510};
    IteratorBinaryInputAdapter<const int*> in(values, values + 3);
    EXPECT_EQ(12u, in.AvailableBytes());
    EXPECT_EQ(1, in.Read());
    EXPECT_EQ(11u, in.AvailableBytes());
    // One byte of the first int is gone, so skipping three lands on the first byte of -1, which
    // reads as 255.
    EXPECT_TRUE(in.Skip(3));
    EXPECT_EQ(255, in.Read());
}

TEST(StreamAdapter, BlockReadReturnsWhatTheStreamHeldThenMinusOne)
{
    std::istringstream stream("12345");
    BinaryInputAdapterImpl<std::istringstream, 1> in(stream);
    char buffer[8];
    EXPECT_EQ(5, in.Read(buffer, 8));
    EXPECT_EQ(-1, in.Read(buffer, 8));
    EXPECT_EQ(-1, in.Read());
}

TEST(StreamAdapter, AvailableBytesIsNeverNegative)
{
    // A buffer that knows no characters will come reports -1.
    struct Exhausted : std::streambuf {
        // The buffer has no get area, so asking it for available characters ends up in this
        // override.
        std::streamsize showmanyc() override { return -1; }
    } buffer;
    std::istream stream(&buffer);
    BinaryInputAdapterImpl<std::istream, 1> in(stream);
    EXPECT_EQ(0u, in.AvailableBytes());

    std::istringstream text("abc");
    BinaryInputAdapterImpl<std::istringstream, 1> textIn(text);
    EXPECT_EQ(3u, textIn.AvailableBytes());
    EXPECT_TRUE(textIn.Skip(2));
    EXPECT_EQ(1u, textIn.AvailableBytes());
}

TEST(StreamAdapter, ByteReadsGiveZeroToTwoHundredFiftyFive)
{
    // The explicit length keeps the zero byte, which would otherwise end the literal after one
    // character.
    std::istringstream stream(std::string("\xFF\x00\xFE", 3));
    BinaryInputAdapterImpl<std::istringstream, 1> in(stream);
    EXPECT_EQ(255, in.Read());
    EXPECT_EQ(0, in.Read());
    EXPECT_EQ(254, in.Read());
    EXPECT_EQ(-1, in.Read());
}

TEST(StreamAdapter, DataRoundTripOverOneStringStream)
{
    std::stringstream stream;
    BinaryStreamAdapter<std::stringstream> adapter(stream);
    {
        DataOutputStream out(adapter);
        out << 'q' << -7 << int64(1) << 2.5 << std::string("text") << std::wstring(L"wide");
        // The reader below uses the same string stream, so the written bytes have to be there
        // before it starts.
        out.Flush();
    }
    DataInputStream in(adapter);
    char c;
    int i;
    int64 l;
    double d;
    std::string s;
    std::wstring w;
    in >> c >> i >> l >> d >> s >> w;
    EXPECT_EQ('q', c);
    EXPECT_EQ(-7, i);
    EXPECT_EQ(1, l);
    EXPECT_EQ(2.5, d);
    EXPECT_EQ("text", s);
    EXPECT_TRUE(w == L"wide");
    adapter.Close();
    EXPECT_EQ(-1, adapter.Read());
}
