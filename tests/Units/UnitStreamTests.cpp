// Tests of the dimension and descriptor records on the binary streams.
#include "Infrastructure/QorCore/BinaryStream.h"
#include "Infrastructure/QorCore/IOErrors.h"
#include "Infrastructure/QorCore/UnitDescriptor.h"
#include "Infrastructure/QorCore/UnitDescriptor_Temperature.h"
#include "TestSupport/ExpectRaised.h"
#include "UnitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <typeinfo>

using namespace Qor::Core;
using namespace UnitTest;

namespace {

// Keeps every byte written.
class ByteSinkStream : public BinaryOutputStream {
public:
    using BinaryOutputStream::Write;
    // The using-declaration above is needed because overriding this overload would hide the base
    // class's other Write overloads. Bytes are stored nowhere else, so longer writes have to
    // arrive here to be seen.
    void Write(unsigned char byte) override { bytes.push_back(byte); }
    void Flush() override {}

    Bytes bytes;
};

// Gives the bytes in blocks of at most `blockLimit`, then the end of the stream.
class ByteSourceStream : public BinaryInputStream {
public:
    // The default limit of 1048576 bytes is far above the records used here, so blocks are split
    // only when a test asks for it.
    explicit ByteSourceStream(Bytes bytes, int64 blockLimit = 1 << 20)
        : m_bytes(std::move(bytes)), m_blockLimit(blockLimit)
    {
    }

    // Bytes come back as 0 to 255, which keeps -1 free to mean the end.
    int Read() override { return m_next < m_bytes.size() ? m_bytes[m_next++] : -1; }
    int64 Read(void* buffer, int64 count) override
    {
        // The end is reported as -1 and checked first, so that an exhausted stream doesn't answer
        // with a block of 0 bytes.
        if (m_next >= m_bytes.size()) {
            return -1;
        }
        // The smallest of request, remainder and limit: an 8-byte read with 20 bytes left and a
        // limit of 3 gives 3. Callers must therefore repeat until they have enough.
        const auto n = std::min<std::size_t>({static_cast<std::size_t>(count), m_bytes.size() - m_next,
                                              static_cast<std::size_t>(m_blockLimit)});
        std::memcpy(buffer, m_bytes.data() + m_next, n);
        m_next += n;
        return static_cast<int64>(n);
    }
    uint64 AvailableBytes() override { return m_bytes.size() - m_next; }

private:
    Bytes m_bytes;
    std::size_t m_next = 0;
    int64 m_blockLimit;
};

const UnitDescriptor kKilometer("Kilometer", "km", 1000, Meter());

} // namespace

TEST(UnitStreams, WriteTheRecordLayouts)
{
    const Bytes meter = Concat(
        {Int32s({5}), Text("Meter"), Int32s({1}), Text("m"), Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, Int32s({1, 0, 0})});
    ByteSinkStream out;
    BinaryOutputStream& chained = out << Meter();
    // The operator has to return the same stream, or chained writes would go elsewhere.
    EXPECT_EQ(&chained, &out);
    EXPECT_EQ(out.bytes, meter);

    for (const Dimensions& dimensions : {Dimensions(), Dimensions(1, 1, -2), Dimensions(-1, 2, 0, 0, 0, 0, 0, -1)}) {
        ByteSinkStream dimensionsOut;
        dimensionsOut << dimensions;
        EXPECT_EQ(dimensionsOut.bytes, Written(dimensions));
    }
    ByteSinkStream kilometerOut;
    kilometerOut << kKilometer;
    EXPECT_EQ(kilometerOut.bytes, Written(kKilometer));
}

TEST(UnitStreams, ReadBackWhatWasWritten)
{
    const UnitDescriptor units[] = {Meter(), Second(), Meter() / Second(), kKilometer};
    const Dimensions dimensions(1, 1, -2);
    ByteSinkStream out;
    // The records carry no type or separator, so they must be read in exactly this order.
    out << units[0] << units[1] << dimensions << units[2] << units[3];

    // Blocks of 3 bytes split every field, so each read needs several block reads.
    ByteSourceStream in(out.bytes, 3);
    UnitDescriptor read[4];
    // Starts nonzero, so exponents left over from before the read would show.
    Dimensions readDimensions(9);
    BinaryInputStream& chained = in >> read[0] >> read[1] >> readDimensions >> read[2] >> read[3];
    EXPECT_EQ(&chained, &in);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(read[i] == units[i]) << units[i].GetName();
    }
    EXPECT_EQ(readDimensions, dimensions);
    EXPECT_EQ(in.AvailableBytes(), 0u);
}

TEST(UnitStreams, ReadingKeepsTheDescriptorsKind)
{
    ByteSinkStream out;
    // The comparison factor 2 is stored as 0.5, which makes it easy to tell from the 1.0 that
    // Celsius starts with.
    out << UnitDescriptor("Kelvin", "K", 2, Unit("Kelvin", "K", Dimensions(0, 0, 0, 0, 1)));
    ByteSourceStream in(out.bytes);
    UnitDescriptor_Celsius celsius;
    UnitDescriptor& unit = celsius;
    in >> unit;
    // typeid on a reference to a polymorphic object gives its runtime type. Reading fills the
    // fields in place and doesn't replace the object.
    EXPECT_EQ(typeid(unit), typeid(UnitDescriptor_Celsius));
    EXPECT_EQ(celsius.GetName(), "Kelvin");
    EXPECT_EQ(celsius.GetConversionFactor(), 0.5);
    EXPECT_EQ(celsius.ConvertToBaseUnits(0), 273.15);
}

TEST(UnitStreams, TruncatedStreamEndsWithTheEndOfStreamError)
{
    const Bytes full = Written(kKilometer);
    // The name, its count and one byte of the symbol's count.
    ByteSourceStream in(Bytes(full.begin(), full.begin() + 4 + 9 + 1));
    UnitDescriptor read("Old", "o");
    const auto error = TestSupport::ExpectRaised<XIOEndOfStream>([&] { in >> read; });
    if (error) {
        // The symbol's count needs 4 bytes and only 1 is left after the 4 + 9 bytes of the name,
        // which gives the numbers in the message.
        EXPECT_STREQ(error->what(), "Hit end-of-stream after reading 1 bytes of a 4 byte read");
    }
    // As with the other record reader, the finished name is kept after the error and the symbol is
    // untouched.
    EXPECT_EQ(read.GetName(), "Kilometer");
    EXPECT_EQ(read.GetAbbreviation(), "o");

    // A dimensions record cut inside its entries: zeroed, then the entries read before the end.
    ByteSourceStream dimensionsIn(Int32s({3, 0, 2}));
    Dimensions dimensions(0, 7);
    TestSupport::ExpectRaised<XIOEndOfStream>([&] { dimensionsIn >> dimensions; });
    // Indexes 0 and 2 were each raised by one before the missing third entry, and the old 7 at
    // index 1 is gone.
    EXPECT_EQ(dimensions, Dimensions(1, 0, 1));

    // A count the stream cannot back ends at the real end of the stream.
    ByteSourceStream huge(Concat({Int32s({0x7FFFFFFF}), Text("short")}));
    TestSupport::ExpectRaised<XIOEndOfStream>([&] { huge >> read; });
}
