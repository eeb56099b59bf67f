// UnitRecords.cpp - writing and reading the dimension and descriptor records byte by byte.
#include "Units/UnitRecords.h"

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Error.h"
#include "Units/UnitDescriptorAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace Qor {
namespace Core {
namespace UnitRecords {

namespace {

// Turns dimensions and descriptors into flat records and back through two callbacks, so the format
// does not depend on a stream class. Each writing function has a reading one that takes the same
// fields in the same order and width; a change to one side must be made on the other. The records
// carry no tag or total length, so the reader finds its place from the counts alone. Errors are
// raised under this log name.
const char* const kLogName = "Qor.Core.UnitDescriptor";
// Strings are read in pieces of this size, so that a count the source cannot back costs no more
// memory than the source holds.
constexpr std::size_t kStringPiece = 65536;

// Shifting fixes the byte order whatever the host's is: 258 goes out as 2, 1, 0, 0.
void WriteUInt32(const ByteSink& sink, std::uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    sink(bytes, sizeof bytes);
}

std::uint32_t ReadUInt32(const ByteSource& source)
{
    // Zero when a raise of the source returns (while the library unloads): the record then ends.
    unsigned char bytes[4] = {};
    source(bytes, sizeof bytes);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::int32_t ReadInt32(const ByteSource& source)
{
    const std::uint32_t bits = ReadUInt32(source);
    std::int32_t value;
    // Copying the bits avoids a cast whose result was implementation-defined before C++20 for
    // values above 2^31 - 1; 4294967295 becomes -1.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void WriteString(const ByteSink& sink, const std::string& text)
{
    // Checked before the first byte goes out, so a longer text is not written with a count cut to
    // 32 bits.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        InvalidParameter("text", text.size()).RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        return;
    }
    WriteUInt32(sink, static_cast<std::uint32_t>(text.size()));
    if (!text.empty()) {
        sink(text.data(), text.size());
    }
}

void ReadString(const ByteSource& source, std::string& text)
{
    std::size_t remaining = ReadUInt32(source);
    std::string read;
    while (remaining > 0) {
        // A count of 150000 is read as 65536, 65536 and 18928 bytes, the string growing only as
        // each piece is due.
        const std::size_t piece = std::min(remaining, kStringPiece);
        const std::size_t at = read.size();
        read.resize(at + piece);
        source(&read[at], piece);
        remaining -= piece;
    }
    // Swapped in at the end, so a source that throws midway leaves the caller's text as it was.
    text.swap(read);
}

// The entries of one sign: each index as often as its exponent's magnitude.
void WriteEntries(const ByteSink& sink, const Dimensions& dimensions, int sign)
{
    long long count = 0;
    for (std::int32_t i = 0; i < 8; ++i) {
        // Worked out in 64 bits, because negating the lowest 32-bit exponent would overflow;
        // exponents of the other sign count as 0.
        count += std::max<long long>(0, sign * static_cast<long long>(dimensions[static_cast<EDimension>(i)]));
    }
    if (count > std::numeric_limits<std::int32_t>::max()) {
        InvalidParameter("dimensions", count).RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        return;
    }
    WriteUInt32(sink, static_cast<std::uint32_t>(count));
    for (std::int32_t i = 0; i < 8; ++i) {
        // For length 1 and time -2, the positive pass writes the length index once and the
        // negative pass writes the time index twice. A negative value here skips the inner loop.
        const long long times = sign * static_cast<long long>(dimensions[static_cast<EDimension>(i)]);
        for (long long n = 0; n < times; ++n) {
            WriteUInt32(sink, static_cast<std::uint32_t>(i));
        }
    }
}

void ReadEntries(const ByteSource& source, Dimensions& dimensions, int sign)
{
    const std::int32_t count = ReadInt32(source);
    for (std::int32_t n = 0; n < count; ++n) {
        const std::int32_t index = ReadInt32(source);
        // Tested before the cast, so a value from the stream cannot index past the eight
        // exponents.
        if (index < 0 || index > 7) {
            InvalidParameter("eDimension", index).RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
            continue;
        }
        // At most 2^31 - 1 entries of each sign: the exponent stays within 32 bits.
        dimensions[static_cast<EDimension>(index)] += sign;
    }
}

} // namespace

void WriteDimensions(const ByteSink& sink, const Dimensions& dimensions)
{
    WriteEntries(sink, dimensions, 1);
    WriteEntries(sink, dimensions, -1);
}

void ReadDimensions(const ByteSource& source, Dimensions& dimensions)
{
    // ReadEntries adds to what is there, so the old exponents have to go first.
    dimensions = Dimensions();
    ReadEntries(source, dimensions, 1);
    ReadEntries(source, dimensions, -1);
}

void WriteUnitDescriptor(const ByteSink& sink, const UnitDescriptor& unit)
{
    WriteString(sink, unit.GetName());
    WriteString(sink, unit.GetAbbreviation());
    const double factor = unit.GetConversionFactor();
    std::uint64_t bits;
    std::memcpy(&bits, &factor, sizeof bits);
    // The low half goes first to make the eight bytes little-endian: 1.0 is written as the words 0
    // and 0x3FF00000.
    WriteUInt32(sink, static_cast<std::uint32_t>(bits));
    WriteUInt32(sink, static_cast<std::uint32_t>(bits >> 32));
    WriteDimensions(sink, unit.GetDimensions());
}

void ReadUnitDescriptor(const ByteSource& source, UnitDescriptor& unit)
{
    ReadString(source, UnitDescriptorAccess::Name(unit));
    ReadString(source, UnitDescriptorAccess::Abbreviation(unit));
    // Read in a statement of its own, since the operands of | have no fixed order of evaluation
    // and the halves could otherwise be swapped.
    const std::uint64_t low = ReadUInt32(source);
    const std::uint64_t bits = low | static_cast<std::uint64_t>(ReadUInt32(source)) << 32;
    std::memcpy(&UnitDescriptorAccess::Factor(unit), &bits, sizeof bits);
    ReadDimensions(source, UnitDescriptorAccess::DimensionsOf(unit));
}

} // namespace UnitRecords
} // namespace Core
} // namespace Qor
