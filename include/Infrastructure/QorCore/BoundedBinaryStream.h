// BoundedBinaryStream.h - filters that let at most a fixed number of bytes through.
#pragma once

#include "Infrastructure/QorCore/BinaryStreamFilter.h"

namespace Qor {
namespace Core {

// Reads at most `bound` bytes from its source, then reports the end (-1). Not thread-safe.
class QORCORE_API BoundedBinaryInputStream : public BinaryInputStreamFilter {
public:
    BoundedBinaryInputStream(BinaryInputStream& source, uint64 bound);

    int64 Read(void* buffer, int64 count) override;
    int Read() override;
    // Reads and drops the bytes from the source, counting only those it really got; false when
    // the bound or the source ended first.
    bool Skip(uint64 count) override;
    uint64 AvailableBytes() override;
    uint64 NumBytesInput() const { return m_count; }

private:
    uint64 Left() const { return m_bound - m_count; }

    uint64 m_bound;
    uint64 m_count;
};

// Writes at most `bound` bytes into its target; past it XIOExceededOutputLimit is raised under
// "Qor.Core.BoundedBinaryOutputStream" (a block write first delivers and flushes what fits, a
// single byte delivers nothing). Not thread-safe.
class QORCORE_API BoundedBinaryOutputStream : public BinaryOutputStreamFilter {
public:
    BoundedBinaryOutputStream(BinaryOutputStream& target, uint64 bound);

    void Write(const void* buffer, uint64 count) override;
    void Write(unsigned char byte) override;
    uint64 NumBytesOutput() const { return m_count; }

private:
    uint64 m_bound;
    uint64 m_count;
};

} // namespace Core
} // namespace Qor
