// UnitStreams.cpp - the dimension and descriptor records on the binary streams, through a data stream.
#include "Infrastructure/QorCore/DataStream.h"
#include "Infrastructure/QorCore/UnitDescriptor.h"
#include "Units/UnitRecords.h"

namespace Qor {
namespace Core {

namespace {

// Joins the record functions to the binary streams. Each operator wraps the stream in a local data
// stream, hands a callback over it to the record function and returns the stream for chaining. The
// callbacks hold a reference to that local object, so they must not outlive the operator's call.
UnitRecords::ByteSink SinkInto(DataOutputStream& data)
{
    return [&data](const void* bytes, std::size_t count) { data.Write(bytes, count); };
}

UnitRecords::ByteSource SourceFrom(DataInputStream& data)
{
    // ReadFully is used because the record readers expect the whole count to be filled and do not
    // check for a short read.
    return [&data](void* bytes, std::size_t count) { data.ReadFully(bytes, count); };
}

} // namespace

BinaryOutputStream& operator<<(BinaryOutputStream& stream, const Dimensions& dimensions)
{
    DataOutputStream data(stream);
    UnitRecords::WriteDimensions(SinkInto(data), dimensions);
    return stream;
}

BinaryOutputStream& operator<<(BinaryOutputStream& stream, const UnitDescriptor& unit)
{
    DataOutputStream data(stream);
    UnitRecords::WriteUnitDescriptor(SinkInto(data), unit);
    return stream;
}

BinaryInputStream& operator>>(BinaryInputStream& stream, Dimensions& dimensions)
{
    DataInputStream data(stream);
    UnitRecords::ReadDimensions(SourceFrom(data), dimensions);
    return stream;
}

BinaryInputStream& operator>>(BinaryInputStream& stream, UnitDescriptor& unit)
{
    DataInputStream data(stream);
    UnitRecords::ReadUnitDescriptor(SourceFrom(data), unit);
    return stream;
}

} // namespace Core
} // namespace Qor
