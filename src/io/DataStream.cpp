// DataStream.cpp - the binary encoding of typed values, byte by byte little-endian.
#include "Infrastructure/QorCore/DataStream.h"

#include "io/Utf16.h"
#include "Infrastructure/QorCore/IOErrors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

// Typed values are turned into fixed-width little-endian bytes by the << operators and back by the
// >> operators, whatever the byte order of the machine. Numbers go through WriteLittleEndian and
// ReadLittleEndian; floating-point values travel as their bit patterns, hence the layout checks
// here. Texts carry a 4-byte count in front, in bytes for narrow text and in UTF-16 units for wide
// text. Values carry no type mark, so a reader must extract the same types in the same order as
// they were written.
static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4, "float is IEEE 754 single");
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8, "double is IEEE 754 double");

namespace Qor {
namespace Core {

namespace {

const char* const kOUTPUT_LOG_NAME = "Qor.Core.DataOutputStream";
const char* const kINPUT_LOG_NAME = "Qor.Core.DataInputStream";

// The largest count a 32-bit field holds.
constexpr uint64 kMAX_COUNT = 0xFFFFFFFFu;
// Byte lengths below this are read into a buffer on the stack.
constexpr uint64 kSTACK_BUFFER = 256;
// Longer texts are read in blocks of this size, so memory follows what was really read.
constexpr uint64 kREAD_BLOCK = 64 * 1024;

// Copies the bits instead of converting the number: 1.0f gives 0x3F800000. The intermediate
// integer has the width of T, so the upper half of the result is zero for a float.
template <class T> uint64 BitsOf(T value)
{
    static_assert(sizeof(T) <= sizeof(uint64), "at most 8 bytes");
    typename std::conditional<sizeof(T) == 4, std::uint32_t, std::uint64_t>::type bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Inverse of BitsOf; memcpy avoids reading an object through a pointer to an unrelated type.
template <class T> T FromBits(uint64 bits)
{
    typename std::conditional<sizeof(T) == 4, std::uint32_t, std::uint64_t>::type raw =
        static_cast<decltype(raw)>(bits);
    T value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

} // namespace

DataOutputStream::DataOutputStream(BinaryOutputStream& target) : BinaryOutputStreamFilter(target) {}

// The lowest byte goes first: 0x1234 in 2 bytes becomes 34 12. Shifting rather than copying memory
// makes this independent of the host. The buffer limits bytes to 8.
void DataOutputStream::WriteLittleEndian(uint64 value, unsigned int bytes)
{
    unsigned char buffer[8];
    for (unsigned int i = 0; i < bytes; ++i) {
        buffer[i] = static_cast<unsigned char>(value >> (8 * i));
    }
    // One block write, so the target sees the value as a whole and not as single bytes.
    GetTarget().Write(buffer, bytes);
}

DataOutputStream& DataOutputStream::operator<<(char value)
{
    GetTarget().Write(static_cast<unsigned char>(value));
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(signed char value)
{
    GetTarget().Write(static_cast<unsigned char>(value));
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(unsigned char value)
{
    GetTarget().Write(value);
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(bool value)
{
    WriteLittleEndian(value ? 1 : 0, 1);
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(short value)
{
    // Going through the unsigned type keeps the two's complement pattern: -2 is stored as FE FF.
    WriteLittleEndian(static_cast<unsigned short>(value), 2);
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(unsigned short value)
{
    WriteLittleEndian(value, 2);
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(int value)
{
    WriteLittleEndian(static_cast<std::uint32_t>(value), 4);
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(unsigned int value)
{
    WriteLittleEndian(value, 4);
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(long value)
{
    // A long has 4 or 8 bytes depending on the platform, but its field has 4. Values that do not
    // fit are refused before anything is written, so a stream reads the same on both kinds of
    // platform.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        InvalidParameter("value", value).RaiseError(QOR_CODE_CONTEXT(), kOUTPUT_LOG_NAME);
        return *this;
    }
    WriteLittleEndian(static_cast<std::uint32_t>(value), 4);
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(unsigned long value)
{
    // The same 4-byte field as for long, here with the unsigned range.
    if (value > kMAX_COUNT) {
        InvalidParameter("value", value).RaiseError(QOR_CODE_CONTEXT(), kOUTPUT_LOG_NAME);
        return *this;
    }
    WriteLittleEndian(value, 4);
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(float value)
{
    WriteLittleEndian(BitsOf(value), 4);
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(double value)
{
    WriteLittleEndian(BitsOf(value), 8);
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(int64 value)
{
    WriteLittleEndian(static_cast<uint64>(value), 8);
    return *this;
}

DataOutputStream& DataOutputStream::operator<<(uint64 value)
{
    WriteLittleEndian(value, 8);
    return *this;
}

// The text "abc" becomes 03 00 00 00 61 62 63. There is no terminator, so embedded zero bytes
// survive. The size is checked before the count is written, so an oversized text leaves no partial
// record.
DataOutputStream& DataOutputStream::operator<<(const std::string& value)
{
    if (value.size() > kMAX_COUNT) {
        InvalidParameter("value.size()", value.size()).RaiseError(QOR_CODE_CONTEXT(), kOUTPUT_LOG_NAME);
        return *this;
    }
    WriteLittleEndian(value.size(), 4);
    if (!value.empty()) {
        GetTarget().Write(value.data(), value.size());
    }
    return *this;
}

// The whole text is converted and checked before the first byte goes out, so a refused text writes
// nothing. The count is in UTF-16 units, not characters: U+1F600 alone gives a count of 2 and the
// bytes 02 00 00 00 3D D8 00 DE.
DataOutputStream& DataOutputStream::operator<<(const std::wstring& value)
{
    std::u16string units;
    const EUtf16Fault fault = ToUtf16(value, units);
    if (fault != EUtf16Fault::eNONE) {
        InvalidParameter("value", fault == EUtf16Fault::eABOVE_MAXIMUM ? "a character above U+10FFFF"
                                                                        : "a high surrogate followed by a low one")
            .RaiseError(QOR_CODE_CONTEXT(), kOUTPUT_LOG_NAME);
        return *this;
    }
    if (units.size() > kMAX_COUNT) {
        InvalidParameter("value.size()", units.size()).RaiseError(QOR_CODE_CONTEXT(), kOUTPUT_LOG_NAME);
        return *this;
    }
    WriteLittleEndian(units.size(), 4);
    if (!units.empty()) {
        // Gathers the units low byte first, so that the text goes out in one write.
        std::string bytes(units.size() * 2, '\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
            bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
        }
        GetTarget().Write(bytes.data(), bytes.size());
    }
    return *this;
}

DataInputStream::DataInputStream(BinaryInputStream& source) : BinaryInputStreamFilter(source) {}

void DataInputStream::ReadFully(void* buffer, uint64 count) { ReadAll(buffer, count, 0, count); }

// Repeats the read because a source may return fewer bytes than asked for. The values before and
// whole serve only the error: they place this block within a larger item, so that the report gives
// the progress of the entire item.
bool DataInputStream::ReadAll(void* buffer, uint64 count, uint64 before, uint64 whole)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    uint64 total = 0;
    while (total < count) {
        const int64 result = GetSource().Read(bytes + total, static_cast<int64>(count - total));
        // A result of 0 also counts as the end; otherwise a source that delivers nothing would
        // keep the loop running forever.
        if (result <= 0) {
            XIOEndOfStream(before + total, whole).RaiseError(QOR_CODE_CONTEXT(), kINPUT_LOG_NAME);
            return false;
        }
        total += static_cast<uint64>(result);
    }
    return true;
}

uint64 DataInputStream::ReadLittleEndian(unsigned int bytes)
{
    // Zeroed so that bytes that never arrived count as 0 if the raise returns.
    unsigned char buffer[8] = {};
    ReadFully(buffer, bytes);
    uint64 value = 0;
    for (unsigned int i = 0; i < bytes; ++i) {
        // Widened before the shift, because shifting a promoted int by 32 or more would be
        // undefined.
        value |= static_cast<uint64>(buffer[i]) << (8 * i);
    }
    return value;
}

int DataInputStream::ReadByte()
{
    const int byte = GetSource().Read();
    if (byte < 0) {
        XIOEndOfStream(uint64(0), uint64(1)).RaiseError(QOR_CODE_CONTEXT(), kINPUT_LOG_NAME);
        // Reached only when the raise returns; the extraction then yields 0.
        return 0;
    }
    return byte;
}

DataInputStream& DataInputStream::operator>>(char& value)
{
    value = static_cast<char>(ReadByte());
    return *this;
}

DataInputStream& DataInputStream::operator>>(signed char& value)
{
    value = static_cast<signed char>(ReadByte());
    return *this;
}

DataInputStream& DataInputStream::operator>>(unsigned char& value)
{
    value = static_cast<unsigned char>(ReadByte());
    return *this;
}

DataInputStream& DataInputStream::operator>>(bool& value)
{
    // Every byte other than 0 reads as true, not just the 1 that the output side writes.
    value = ReadLittleEndian(1) != 0;
    return *this;
}

DataInputStream& DataInputStream::operator>>(short& value)
{
    // First cut to 16 bits, then taken as signed: FE FF reads as 0xFFFE and becomes -2.
    value = static_cast<short>(static_cast<std::uint16_t>(ReadLittleEndian(2)));
    return *this;
}

DataInputStream& DataInputStream::operator>>(unsigned short& value)
{
    value = static_cast<unsigned short>(ReadLittleEndian(2));
    return *this;
}

DataInputStream& DataInputStream::operator>>(int& value)
{
    value = static_cast<int>(static_cast<std::uint32_t>(ReadLittleEndian(4)));
    return *this;
}

DataInputStream& DataInputStream::operator>>(unsigned int& value)
{
    value = static_cast<unsigned int>(ReadLittleEndian(4));
    return *this;
}

DataInputStream& DataInputStream::operator>>(long& value)
{
    // The step through int32_t extends the sign where long has 8 bytes: FF FF FF FF gives -1, not
    // 4294967295.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLittleEndian(4)));
    return *this;
}

DataInputStream& DataInputStream::operator>>(unsigned long& value)
{
    value = static_cast<std::uint32_t>(ReadLittleEndian(4));
    return *this;
}

DataInputStream& DataInputStream::operator>>(float& value)
{
    value = FromBits<float>(ReadLittleEndian(4));
    return *this;
}

DataInputStream& DataInputStream::operator>>(double& value)
{
    value = FromBits<double>(ReadLittleEndian(8));
    return *this;
}

DataInputStream& DataInputStream::operator>>(int64& value)
{
    value = static_cast<int64>(ReadLittleEndian(8));
    return *this;
}

DataInputStream& DataInputStream::operator>>(uint64& value)
{
    value = ReadLittleEndian(8);
    return *this;
}

// Appends the given number of bytes to out. Short texts need one pass over a stack buffer; longer
// ones grow out block by block, so a huge count with little data behind it fails before much
// memory is taken.
void DataInputStream::ReadBlocks(std::string& out, uint64 bytes)
{
    if (bytes < kSTACK_BUFFER) {
        char buffer[kSTACK_BUFFER];
        ReadFully(buffer, bytes);
        out.append(buffer, bytes);
        return;
    }
    // A count from the input is not trusted: memory grows only by what was really read.
    uint64 done = 0;
    while (done < bytes) {
        // 150000 bytes are read as 65536, 65536 and 18928.
        const uint64 block = std::min(bytes - done, kREAD_BLOCK);
        const std::size_t start = out.size();
        out.resize(start + block);
        // Passing done and bytes lets an end inside a later block report its position within the
        // whole text.
        if (!ReadAll(&out[start], block, done, bytes)) {
            return;
        }
        done += block;
    }
}

DataInputStream& DataInputStream::operator>>(std::string& value)
{
    const uint64 count = ReadLittleEndian(4);
    std::string text;
    ReadBlocks(text, count);
    // Swapped in only after the read, so an exception leaves the caller's string as it was.
    value.swap(text);
    return *this;
}

DataInputStream& DataInputStream::operator>>(std::wstring& value)
{
    const uint64 count = ReadLittleEndian(4);
    std::string bytes;
    // The product is formed in 64 bits, so even the largest 32-bit count does not overflow.
    ReadBlocks(bytes, count * 2);
    if (bytes.size() != count * 2) {
        return *this; // the raise returned while the library unloads
    }
    std::u16string units(count, u'\0');
    for (uint64 i = 0; i < count; ++i) {
        // Each char is made unsigned before it is combined; a negative low byte would otherwise
        // spread its sign over the high byte. 3D D8 gives 0xD83D.
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    value = FromUtf16(units);
    return *this;
}

} // namespace Core
} // namespace Qor
