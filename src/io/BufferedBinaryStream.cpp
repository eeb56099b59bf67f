// BufferedBinaryStream.cpp - the read-ahead and write-gather filters.
#include "Infrastructure/QorCore/BufferedBinaryStream.h"

#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/IOErrors.h"
#include "Platform/CancellationDisabled.h"
#include "Threads/MutexHold.h"
#include "Threads/UnboundedWait.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstring>

namespace Qor {
namespace Core {

// Filters that save calls on the wrapped stream: input is read ahead into a buffer, and small
// writes are gathered until the buffer has to be emptied. Requests at least as large as the buffer
// bypass it once it is empty. Public calls hold m_mutex, while FillBuffer, DoOutputBufferFlush and
// DoBufferedInputInvalidation expect the caller to hold it already. For chain events the Acquire
// methods put a lock on the same mutex into the caller's set, so that it outlasts the call.
BufferedBinaryInputStream::BufferedBinaryInputStream(BinaryInputStream& source, uint64 bufferSize)
    : BinaryInputStreamFilter(source), m_buffer(new unsigned char[bufferSize]), m_size(bufferSize), m_held(0), m_index(0)
{
}

// The buffer is marked empty before the read, so a read that throws or meets the end leaves no old
// bytes to be served again. The count must not exceed m_size.
int64 BufferedBinaryInputStream::FillBuffer(uint64 count)
{
    m_held = 0;
    m_index = 0;
    const int64 result = GetSource().Read(m_buffer.get(), static_cast<int64>(count));
    if (result >= 0) {
        m_held = static_cast<uint64>(result);
    }
    return result;
}

int BufferedBinaryInputStream::Read()
{
    const MutexHold hold(m_mutex);
    if (Unread() == 0) {
        FillBuffer(m_size);
    }
    // The result of FillBuffer is not needed: an end leaves nothing unread, which gives -1 here.
    return Unread() == 0 ? -1 : m_buffer[m_index++];
}

int64 BufferedBinaryInputStream::Read(void* buffer, int64 count)
{
    if (count < 1) {
        return 0;
    }
    const MutexHold hold(m_mutex);
    const uint64 wanted = static_cast<uint64>(count);
    const uint64 unread = Unread();
    if (unread == 0) {
        // Copying through the buffer would gain nothing for a request this large.
        if (wanted >= m_size) {
            return GetSource().Read(buffer, count);
        }
        // One source read for the caller's bytes and what the source already holds: a file fills
        // the buffer, a pipe is asked for no byte it would have to wait for.
        const int64 filled = FillBuffer(std::max(wanted, std::min(m_size, GetSource().AvailableBytes())));
        if (filled <= 0) {
            return filled;
        }
        const uint64 served = std::min(m_held, wanted);
        std::memcpy(buffer, m_buffer.get(), served);
        m_index = served;
        return static_cast<int64>(served);
    }
    const uint64 taken = std::min(unread, wanted);
    std::memcpy(buffer, m_buffer.get() + m_index, taken);
    m_index += taken;
    if (taken == wanted) {
        return count;
    }
    int64 rest = 0;
    try {
        // The buffer is used up at this point, so the remainder follows on directly in the source
        // and goes straight to the caller.
        rest = GetSource().Read(static_cast<unsigned char*>(buffer) + taken, count - static_cast<int64>(taken));
    } catch (const IOError& error) {
        // The bytes already copied have left the buffer, so an exception would lose them; the
        // caller gets a short count instead.
        IOErrorDuringRead(wanted, taken, error.GetData(AlertInfo::sMESSAGE))
            .RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.BinaryInputStream");
    }
    // With 30 bytes buffered and 50 wanted, a source that gives 12 makes 42, and one at its end
    // makes 30.
    return static_cast<int64>(taken) + (rest > 0 ? rest : 0);
}

bool BufferedBinaryInputStream::Skip(uint64 count)
{
    if (count == 0) {
        return true;
    }
    const MutexHold hold(m_mutex);
    const uint64 unread = Unread();
    if (count <= unread) {
        m_index += count;
        return true;
    }
    // The source is already ahead by the unread bytes, so it skips only the difference: for 100
    // bytes with 30 unread, 70.
    if (!GetSource().Skip(count - unread)) {
        return false;
    }
    m_held = 0;
    m_index = 0;
    return true;
}

uint64 BufferedBinaryInputStream::AvailableBytes()
{
    const MutexHold hold(m_mutex);
    return Unread() + GetSource().AvailableBytes();
}

void BufferedBinaryInputStream::AcquireReadLocks(StreamLockSet& locks)
{
    locks.insert(boost::make_shared<Lock>(m_mutex, UnboundedWait()));
}

// Read-ahead bytes are dropped, not handed back, and the next read starts from wherever the source
// then stands.
void BufferedBinaryInputStream::DoBufferedInputInvalidation()
{
    m_held = 0;
    m_index = 0;
}

BufferedBinaryOutputStream::BufferedBinaryOutputStream(BinaryOutputStream& target, uint64 bufferSize)
    : BinaryOutputStreamFilter(target), m_buffer(new unsigned char[bufferSize]), m_size(bufferSize), m_held(0)
{
}

// Writes out what is still held but does not flush the target, which must still exist. An IOError
// becomes a warning, because throwing from a destructor would normally end the program.
BufferedBinaryOutputStream::~BufferedBinaryOutputStream()
{
    Platform::CancellationDisabled noCancel;
    try {
        const MutexHold hold(m_mutex);
        DoOutputBufferFlush();
    } catch (const IOError& error) {
        IOErrorDuringFlush(error.GetData(AlertInfo::sMESSAGE))
            .RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.BufferedBinaryOutputStream");
    } catch (...) {
        Platform::RethrowIfCancellation();
    }
}

void BufferedBinaryOutputStream::DoOutputBufferFlush()
{
    if (m_held != 0) {
        GetTarget().Write(m_buffer.get(), m_held);
        // Reset only after the write returned, so a write that throws keeps the bytes for the next
        // attempt.
        m_held = 0;
    }
}

void BufferedBinaryOutputStream::Write(unsigned char byte)
{
    const MutexHold hold(m_mutex);
    if (m_held >= m_size) {
        DoOutputBufferFlush();
    }
    m_buffer[m_held++] = byte;
}

void BufferedBinaryOutputStream::Write(const void* buffer, uint64 count)
{
    if (count == 0) {
        return;
    }
    const MutexHold hold(m_mutex);
    if (count >= m_size) {
        // Older bytes must go first to keep the output in order.
        DoOutputBufferFlush();
        GetTarget().Write(buffer, count);
        return;
    }
    // Comparing with the free space avoids adding m_held and count. With size 8 and 5 held, 2
    // bytes are appended, while 3 cause a flush first even though they would just fit. After a
    // flush the bytes fit, as count is below m_size.
    if (count >= m_size - m_held) {
        DoOutputBufferFlush();
    }
    std::memcpy(m_buffer.get() + m_held, buffer, count);
    m_held += count;
}

void BufferedBinaryOutputStream::Flush()
{
    const MutexHold hold(m_mutex);
    DoOutputBufferFlush();
    GetTarget().Flush();
}

void BufferedBinaryOutputStream::AcquireWriteLocks(StreamLockSet& locks)
{
    locks.insert(boost::make_shared<Lock>(m_mutex, UnboundedWait()));
}

} // namespace Core
} // namespace Qor
