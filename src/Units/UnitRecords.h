// UnitRecords.h - the binary records of dimensions and unit descriptors, over any byte stream.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/UnitDescriptor.h"

#include <cstddef>
#include <functional>

namespace Qor {
namespace Core {
namespace UnitRecords {

// Takes bytes in order.
typedef std::function<void(const void* bytes, std::size_t count)> ByteSink;
// Fills exactly `count` bytes, or raises the source's end-of-data error.
typedef std::function<void(void* bytes, std::size_t count)> ByteSource;

// The dimensions record, little-endian 32-bit integers: the count P of positive entries, P
// dimension indexes (index i written e times for a positive exponent e, ascending), then the same
// for the negative exponents. A count beyond the signed 32-bit range raises InvalidParameter.
QORCORE_INTERNAL void WriteDimensions(const ByteSink& sink, const Dimensions& dimensions);
// Zeroes the dimensions, then adds 1 for each positive and subtracts 1 for each negative entry;
// a count of 0 or less means no entries. An index outside 0..7 raises InvalidParameter
// "eDimension" under "Qor.Core.UnitDescriptor" (and is skipped when the raise returns).
QORCORE_INTERNAL void ReadDimensions(const ByteSource& source, Dimensions& dimensions);

// The descriptor record: name and symbol (32-bit byte count, then the bytes), the factor's 8
// bytes (IEEE-754 binary64, little-endian), then the dimensions record.
QORCORE_INTERNAL void WriteUnitDescriptor(const ByteSink& sink, const UnitDescriptor& unit);
// Reads into the four fields in record order (fields read before a failure keep their new
// values); the descriptor keeps its kind.
QORCORE_INTERNAL void ReadUnitDescriptor(const ByteSource& source, UnitDescriptor& unit);

} // namespace UnitRecords
} // namespace Core
} // namespace Qor
