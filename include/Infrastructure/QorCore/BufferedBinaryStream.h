// BufferedBinaryStream.h - read-ahead and write-gather filters that take part in the chain events.
#pragma once

#include "Infrastructure/QorCore/BinaryStreamFilter.h"
#include "Infrastructure/QorCore/Mutex.h"

#include <boost/shared_array.hpp>

namespace Qor {
namespace Core {

// Reads ahead from its source in blocks of the buffer size and serves reads from the buffer. The
// buffer is dropped when the stream below moves its read position. Thread-safe: each public
// operation holds the filter's Mutex, also while it reads from the source (filter, then source).
class QORCORE_API BufferedBinaryInputStream : public BinaryInputStreamFilter {
public:
    static const uint64 DEFAULT_BUFFER_SIZE = 2048;

    // `bufferSize` is at least 1.
    explicit BufferedBinaryInputStream(BinaryInputStream& source, uint64 bufferSize = DEFAULT_BUFFER_SIZE);

    // Serves from the buffer. With the buffer empty, a request of the buffer size or more goes
    // straight to the source; a smaller one fills the buffer with one source read of at least
    // `count` bytes and at most the buffer size or what the source has available, whichever is
    // more. After the buffered bytes the rest is read straight from the source (an IOError of that
    // rest becomes the warning IOErrorDuringRead and the buffered bytes are returned). Never
    // refills after handing bytes over.
    int64 Read(void* buffer, int64 count) override;
    // A byte, or -1 when the source gave none (-2 from the source included).
    int Read() override;
    // Skips in the buffer, else asks the source to skip the rest and drops the buffer; when the
    // source cannot, false and the buffer is kept.
    bool Skip(uint64 count) override;
    // The unread bytes plus the source's.
    uint64 AvailableBytes() override;
    void AcquireReadLocks(StreamLockSet& locks) override;

protected:
    void DoBufferedInputInvalidation() override;
    // Empties the buffer and reads up to `count` bytes (at most its size) from the source; returns
    // the source's result.
    int64 FillBuffer(uint64 count);

private:
    uint64 Unread() const { return m_held - m_index; }

    boost::shared_array<unsigned char> m_buffer;
    uint64 m_size;
    uint64 m_held;
    uint64 m_index;
    mutable Mutex m_mutex;
};

// Gathers writes and hands them to its target in blocks. The held bytes are written down when the
// stream below must see every byte, by Flush and Close, and by the destructor (a failure there
// becomes the warning IOErrorDuringFlush). Thread-safe like the input filter.
class QORCORE_API BufferedBinaryOutputStream : public BinaryOutputStreamFilter {
public:
    static const uint64 DEFAULT_BUFFER_SIZE = 512;

    // `bufferSize` is at least 1.
    explicit BufferedBinaryOutputStream(BinaryOutputStream& target, uint64 bufferSize = DEFAULT_BUFFER_SIZE);
    ~BufferedBinaryOutputStream() override;

    // Buffers a block below the buffer size (writing the held bytes first when it does not fit);
    // a larger one goes straight to the target after the held bytes.
    void Write(const void* buffer, uint64 count) override;
    // Writes the held bytes first when the buffer is already full.
    void Write(unsigned char byte) override;
    // The held bytes, then the target's Flush.
    void Flush() override;
    void AcquireWriteLocks(StreamLockSet& locks) override;

protected:
    // Writes the held bytes with one block write; when that throws, they stay held.
    void DoOutputBufferFlush() override;

private:
    boost::shared_array<unsigned char> m_buffer;
    uint64 m_size;
    mutable Mutex m_mutex;
    uint64 m_held;
};

} // namespace Core
} // namespace Qor
