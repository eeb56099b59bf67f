// BinaryStreamFilter.h - the bases of the filters that read from or write into another stream.
#pragma once

#include "Infrastructure/QorCore/BinaryStream.h"

namespace Qor {
namespace Core {

// A stream that reads from the stream below it, its source, which it does not own and which must
// outlive it. Every operation forwards to the source. The filter listens to the source's
// invalidation events from construction to destruction; destroying it leaves the source open.
class QORCORE_API BinaryInputStreamFilter : public BinaryInputStream, private BinaryInputStream::Listener {
public:
    explicit BinaryInputStreamFilter(BinaryInputStream& source);
    ~BinaryInputStreamFilter() override;

    // Closes the source.
    void Close() override;
    int64 Read(void* buffer, int64 count) override;
    int Read() override;
    bool Skip(uint64 count) override;
    uint64 AvailableBytes() override;
    // Does nothing here.
    void AcquireReadLocks(StreamLockSet& locks) override;

protected:
    // Drops the filter's buffered input; runs while the chain's read locks are held. Nothing here.
    virtual void DoBufferedInputInvalidation();
    BinaryInputStream& GetSource() const { return m_source; }

private:
    void InvalidateBufferedInput(StreamLockSet& locks) override;

    BinaryInputStream& m_source;
};

// A stream that writes into the stream below it, its target, which it does not own and which must
// outlive it. Every operation forwards to the target.
class QORCORE_API BinaryOutputStreamFilter : public BinaryOutputStream, private BinaryOutputStream::Listener {
public:
    explicit BinaryOutputStreamFilter(BinaryOutputStream& target);
    ~BinaryOutputStreamFilter() override;

    // Flush() (the overriding one), then the target's Close(). An IOError of the flush is raised
    // as the warning IOErrorDuringFlush ("Qor.Core.BinaryOutputStreamFilter") and rethrown once
    // the target is closed; any other exception of the flush leaves the target open.
    void Close() override;
    void Write(const void* buffer, uint64 count) override;
    void Write(unsigned char byte) override;
    void Flush() override;
    // Does nothing here.
    void AcquireWriteLocks(StreamLockSet& locks) override;

protected:
    // Writes the filter's buffered output into the target (without flushing the target); runs
    // under the filter's own lock or the chain's write locks. Nothing here.
    virtual void DoOutputBufferFlush();
    BinaryOutputStream& GetTarget() const { return m_target; }

private:
    void FlushBufferedOutput(StreamLockSet& locks, std::exception_ptr& firstError) override;

    BinaryOutputStream& m_target;
};

} // namespace Core
} // namespace Qor
