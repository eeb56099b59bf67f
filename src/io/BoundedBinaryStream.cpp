// BoundedBinaryStream.cpp - the byte-limit filters.
#include "Infrastructure/QorCore/BoundedBinaryStream.h"

#include "Infrastructure/QorCore/IOErrors.h"

#include <algorithm>

namespace Qor {
namespace Core {

namespace {

// Filters that let at most a fixed number of bytes through, counting what has really passed in
// m_count. On input the limit looks like the end of the stream, while on output going past it
// raises an error. The count moves only after the wrapped stream has delivered or accepted the
// bytes, so a call that throws leaves it as it was.
const char* const kOUTPUT_LOG_NAME = "Qor.Core.BoundedBinaryOutputStream";

// The block in which skipped bytes are read and dropped.
constexpr uint64 kSKIP_BLOCK = 4096;

} // namespace

BoundedBinaryInputStream::BoundedBinaryInputStream(BinaryInputStream& source, uint64 bound)
    : BinaryInputStreamFilter(source), m_bound(bound), m_count(0)
{
}

int BoundedBinaryInputStream::Read()
{
    if (m_count >= m_bound) {
        // At the limit the source is not asked at all, so bytes beyond it stay there for other
        // readers.
        return -1;
    }
    const int byte = GetSource().Read();
    if (byte >= 0) {
        ++m_count;
    }
    return byte;
}

int64 BoundedBinaryInputStream::Read(void* buffer, int64 count)
{
    // This test precedes the one on count, so at the limit even a request for 0 bytes returns -1.
    if (m_count >= m_bound) {
        return -1;
    }
    if (count < 1) {
        return 0;
    }
    // With a bound of 10 and 7 bytes counted, a request for 8 asks the source for 3.
    const int64 result = GetSource().Read(buffer, static_cast<int64>(std::min(static_cast<uint64>(count), Left())));
    if (result > 0) {
        m_count += static_cast<uint64>(result);
    }
    return result;
}

bool BoundedBinaryInputStream::Skip(uint64 count)
{
    // Read, not the source's Skip: only a read tells how many bytes were really passed over.
    unsigned char scratch[kSKIP_BLOCK];
    // Must be worked out before the loop, since Left() shrinks as m_count grows. With 6 bytes
    // left, Skip(8) passes over 6 and returns false.
    const bool fits = count <= Left();
    uint64 wanted = std::min(count, Left());
    while (wanted > 0) {
        const int64 result = GetSource().Read(scratch, static_cast<int64>(std::min(wanted, kSKIP_BLOCK)));
        if (result <= 0) {
            return false;
        }
        m_count += static_cast<uint64>(result);
        wanted -= static_cast<uint64>(result);
    }
    return fits;
}

uint64 BoundedBinaryInputStream::AvailableBytes() { return std::min(GetSource().AvailableBytes(), Left()); }

BoundedBinaryOutputStream::BoundedBinaryOutputStream(BinaryOutputStream& target, uint64 bound)
    : BinaryOutputStreamFilter(target), m_bound(bound), m_count(0)
{
}

void BoundedBinaryOutputStream::Write(unsigned char byte)
{
    if (m_count >= m_bound) {
        XIOExceededOutputLimit().RaiseError(QOR_CODE_CONTEXT(), kOUTPUT_LOG_NAME);
        return;
    }
    GetTarget().Write(byte);
    ++m_count;
}

void BoundedBinaryOutputStream::Write(const void* buffer, uint64 count)
{
    if (count == 0) {
        return;
    }
    // Cannot wrap: both Write methods keep m_count at or below m_bound.
    const uint64 left = m_bound - m_count;
    if (count <= left) {
        GetTarget().Write(buffer, count);
        m_count += count;
        return;
    }
    // With a bound of 10, 7 bytes counted and 5 to write, the first 3 go out before the error is
    // raised.
    if (left > 0) {
        GetTarget().Write(buffer, left);
        m_count += left;
    }
    // Pushes the bytes that did fit through the buffers below before the error leaves this method.
    GetTarget().Flush();
    XIOExceededOutputLimit().RaiseError(QOR_CODE_CONTEXT(), kOUTPUT_LOG_NAME);
}

} // namespace Core
} // namespace Qor
