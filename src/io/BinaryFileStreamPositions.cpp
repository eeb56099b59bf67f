// BinaryFileStreamPositions.cpp - the file stream's positions: moving them, skipping, truncation.
//
// Each of these collects the chain's locks (the filters above, then this stream) before it looks
// at the positions, so no filter lock is ever taken while this stream's own lock is held.
#include "Infrastructure/QorCore/BinaryFileStream.h"

#include "Infrastructure/QorCore/IOErrors.h"
#include "Platform/RandomAccessFile.h"
#include "Threads/UnboundedWait.h"

#include <algorithm>
#include <limits>

namespace Qor {
namespace Core {

namespace {

const char* const kLOG_NAME = "Qor.Core.BinaryFileStream";

// Where an offset leads from its origin: the int64 nearest to that place, and whether it is the
// place itself (false when the sum lies outside the int64 range).
struct Target {
    int64 position;
    bool exact;

    bool Is(int64 place) const { return exact && position == place; }
    bool Inside(int64 size) const { return exact && position >= 0 && position <= size; }
};

// The origin is 0, `current` or `size` as the method says; the sum is checked, never wrapped.
Target TargetOf(int64 offset, BinaryFileStream::EMoveMethod method, int64 current, int64 size)
{
    int64 origin = size;
    if (method == BinaryFileStream::eMOVE_FROM_BEGIN) {
        origin = 0;
    } else if (method == BinaryFileStream::eMOVE_FROM_CURRENT) {
        origin = current;
    }
    int64 sum = 0;
    if (__builtin_add_overflow(origin, offset, &sum)) {
        return {offset < 0 ? std::numeric_limits<int64>::min() : std::numeric_limits<int64>::max(), false};
    }
    return {sum, true};
}

void RaiseBadPosition(const Target& target, int64 size)
{
    XIOBadFilePosition(target.position, size).RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME);
}

} // namespace

bool BinaryFileStream::SetFilePos(const int64& position, EMoveMethod method)
{
    const int64 size = method == eMOVE_FROM_END ? Platform::RandomAccessFileSize(m_handle) : 0;
    if (size < 0) {
        return false;
    }
    const Target target = TargetOf(position, method, m_currentPos, size);
    if (!target.exact) {
        RaiseBadPosition(target, Platform::RandomAccessFileSize(m_handle));
        return false;
    }
    if (target.position < 0) {
        return false;
    }
    m_currentPos = target.position;
    return true;
}

int64 BinaryFileStream::SetInputPos(int64 offset, EMoveMethod method)
{
    {
        Lock lock(m_mutex, UnboundedWait());
        if (!CheckOpen()) {
            return m_inputPos;
        }
        const int64 size = SizeOrRaise("BinaryFileStream::SetInputPos");
        if (size < 0 || TargetOf(offset, method, m_inputPos, size).Is(m_inputPos)) {
            return m_inputPos;
        }
    }
    StreamLockSet locks;
    InvalidateAllBufferedInput(locks);
    // The set holds this stream's lock now; the file may have changed since the look above.
    if (!CheckOpen()) {
        return m_inputPos;
    }
    const int64 size = SizeOrRaise("BinaryFileStream::SetInputPos");
    if (size < 0) {
        return m_inputPos;
    }
    const Target target = TargetOf(offset, method, m_inputPos, size);
    if (!target.Inside(size)) {
        RaiseBadPosition(target, size);
        return m_inputPos;
    }
    m_inputPos = target.position;
    SetFilePos(m_inputPos, eMOVE_FROM_BEGIN);
    return m_inputPos;
}

int64 BinaryFileStream::SetOutputPos(int64 offset, EMoveMethod method)
{
    if (!m_open) {
        CheckOpen();
        return GetOutputPos();
    }
    StreamLockSet locks;
    FlushAllBufferedOutput(locks);
    const int64 size = SizeOrRaise("BinaryFileStream::SetOutputPos");
    if (size < 0) {
        return m_outputPos;
    }
    const Target target = TargetOf(offset, method, m_outputPos, size);
    if (target.Is(m_outputPos)) {
        return m_outputPos;
    }
    if (!target.Inside(size)) {
        RaiseBadPosition(target, size);
        return m_outputPos;
    }
    m_outputPos = target.position;
    SetFilePos(m_outputPos, eMOVE_FROM_BEGIN);
    return m_outputPos;
}

void BinaryFileStream::SetEndOfFile(int64 offset, EMoveMethod method)
{
    {
        Lock lock(m_mutex, UnboundedWait());
        if (!CheckMode(WRITE_MODE)) {
            return;
        }
    }
    // The output chain is written down and released before the input chain's locks are taken,
    // so that no filter lock is ever taken while this stream's lock is held.
    {
        StreamLockSet writeLocks;
        FlushAllBufferedOutput(writeLocks);
    }
    StreamLockSet readLocks;
    InvalidateAllBufferedInput(readLocks);
    if (!CheckMode(WRITE_MODE)) {
        return;
    }
    const int64 size = SizeOrRaise("BinaryFileStream::SetEndOfFile");
    if (size < 0) {
        return;
    }
    const Target target = TargetOf(offset, method, m_outputPos, size);
    if (target.Is(size)) {
        return;
    }
    if (!target.Inside(size)) {
        RaiseBadPosition(target, size);
        return;
    }
    const int64 end = target.position;
    if (!SetFilePos(end, eMOVE_FROM_BEGIN)) {
        RaiseSystemFailure("::SetFilePos()", "BinaryFileStream::SetEndOfFile");
        return;
    }
    m_inputPos = std::min(m_inputPos, end);
    m_outputPos = std::min(m_outputPos, end);
    if (!Platform::TruncateRandomAccessFile(m_handle, end)) {
        RaiseSystemFailure("::SetEndOfFile()", "BinaryFileStream::SetEndOfFile");
    }
}

bool BinaryFileStream::Skip(uint64 count)
{
    if (count == 0 || !m_open) {
        Lock lock(m_mutex, UnboundedWait());
        return CheckOpen();
    }
    // The chain's read locks first, this stream's last: the look at the size and the move are one step.
    StreamLockSet locks;
    InvalidateAllBufferedInput(locks);
    if (!CheckOpen()) {
        return false;
    }
    const int64 size = SizeOrRaise("BinaryFileStream::AvailableBytes");
    if (size < 0) {
        return false;
    }
    const uint64 available = size > m_inputPos ? static_cast<uint64>(size - m_inputPos) : 0;
    const bool skipped = count <= available;
    m_inputPos = skipped ? m_inputPos + static_cast<int64>(count) : size;
    SetFilePos(m_inputPos, eMOVE_FROM_BEGIN);
    return skipped;
}

} // namespace Core
} // namespace Qor
