// unit_records.cpp - the unit descriptor record reader on any bytes; what it reads writes back unchanged.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/UnitDescriptor.h"
#include "Units/UnitRecords.h"

#include <cstring>
#include <vector>

namespace {

namespace UnitRecords = Qor::Core::UnitRecords;
typedef std::vector<unsigned char> Bytes;

// A type of its own, so that the catch for input ending inside a record hides no other failure.
struct EndOfData {};

// The source copies neither the bytes nor `at`, so both must outlive it. Through `at` the caller
// learns how many bytes were read.
UnitRecords::ByteSource SourceOf(const unsigned char* data, std::size_t size, std::size_t& at)
{
    return [data, size, &at](void* p, std::size_t n) {
        // `at` never passes `size`, so the subtraction cannot wrap, whereas `at + n` could
        // overflow. With size 10 and `at` 8, asking for 3 throws before anything is copied.
        if (size - at < n) {
            throw EndOfData();
        }
        std::memcpy(p, data + at, n);
        at += n;
    };
}

Bytes Written(const Qor::Core::UnitDescriptor& unit)
{
    Bytes out;
    UnitRecords::WriteUnitDescriptor(
        [&out](const void* p, std::size_t n) {
            out.insert(out.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
        },
        unit);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Qor::Core::UnitDescriptor unit;
    std::size_t at = 0;
    try {
        UnitRecords::ReadUnitDescriptor(SourceOf(data, size, at), unit);
    } catch (const EndOfData&) {
        return 0;
    } catch (const Qor::Core::InvalidParameter&) {
        // A dimension index outside 0..7.
        return 0;
    }
    const Bytes written = Written(unit);
    QorFuzz::Require(written.size() == unit.GetSerializedSize(), "the record has the serialized size");
    // Starts with other contents, so that a field the reader left alone could show up as a
    // difference.
    Qor::Core::UnitDescriptor again("old", "o");
    std::size_t readAgain = 0;
    // Stands outside the try block: a record just written must be complete, so running out of
    // bytes here ends the run.
    UnitRecords::ReadUnitDescriptor(SourceOf(written.data(), written.size(), readAgain), again);
    QorFuzz::Require(readAgain == written.size() && Written(again) == written,
                     "a record read back writes the same bytes");
    QorFuzz::Require(again.GetDimensions() == unit.GetDimensions(), "the dimensions read back are equal");
    return 0;
}
