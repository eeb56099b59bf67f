// BinaryFileStreamPositions.cpp - the file stream's positions: moving them, skipping, truncation.
//
// Each of these collects the chain's locks (the filters above, then this stream) before it looks
// at the positions, so no filter lock is ever taken while this stream's own lock is held.
#include "Infrastructure/QorCore/BinaryFileStream.h"

#include "Infrastructure/QorCore/IOErrors.h"
#include "Platform/RandomAccessFile.h"
#include "Threads/UnboundedWait.h"

#include <algorithm>

namespace Qor {
namespace Core {

namespace {

const char* const kLOG_NAME = "Qor.Core.BinaryFileStream";

} // namespace

int64 BinaryFileStream::Target(int64 offset, EMoveMethod method, int64 current, int64 size) const
{
    switch (method) {
    case eMOVE_FROM_BEGIN:
        return offset;
    case eMOVE_FROM_CURRENT:
        return current + offset;
    default:
        return size + offset;
    }
}

bool BinaryFileStream::SetFilePos(const int64& position, EMoveMethod method)
{
    const int64 size = method == eMOVE_FROM_END ? Platform::RandomAccessFileSize(m_handle) : 0;
    const int64 target = Target(position, method, m_currentPos, size);
    if (size < 0 || target < 0) {
        return false;
    }
    m_currentPos = target;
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
        if (size < 0 || Target(offset, method, m_inputPos, size) == m_inputPos) {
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
    const int64 target = Target(offset, method, m_inputPos, size);
    if (size < 0) {
        return m_inputPos;
    }
    if (target < 0 || target > size) {
        XIOBadFilePosition(target, size).RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME);
        return m_inputPos;
    }
    m_inputPos = target;
    SetFilePos(target, eMOVE_FROM_BEGIN);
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
    const int64 target = Target(offset, method, m_outputPos, size);
    if (size < 0 || target == m_outputPos) {
        return m_outputPos;
    }
    if (target < 0 || target > size) {
        XIOBadFilePosition(target, size).RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME);
        return m_outputPos;
    }
    m_outputPos = target;
    SetFilePos(target, eMOVE_FROM_BEGIN);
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
    const int64 end = Target(offset, method, m_outputPos, size);
    if (size < 0 || end == size) {
        return;
    }
    if (end < 0 || end > size) {
        XIOBadFilePosition(end, size).RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME);
        return;
    }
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
