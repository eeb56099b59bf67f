// BinaryFileStream.cpp - the file stream over the platform's positioned reads and writes.
//
// The file pointer is this stream's own record: transfers go to explicit positions, so the input
// and output positions never disturb each other and nothing seeks. Operations that move a position
// or close collect the chain's locks first (filters above, then this stream), never the reverse.
#include "Infrastructure/QorCore/BinaryFileStream.h"

#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/IOErrors.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/ErrorText.h"
#include "Platform/HostPath.h"
#include "Platform/RandomAccessFile.h"
#include "Threads/UnboundedWait.h"

#include <boost/make_shared.hpp>

#include <optional>

namespace Qor {
namespace Core {

namespace {

// Implements a file stream with separate input and output positions over one platform handle. Open
// closes any previous file, obtains a handle and sets the starting positions. Read and Write then
// work at their own position, using m_currentPos as the record of where the last transfer or move
// ended. CloseFile, shared by Open, Close and the destructor, flushes the filters stacked above
// before it gives up the handle. The public calls here guard this state with m_mutex, while the
// Check and Raise helpers take no lock themselves and leave that to their callers.
const char* const kLOG_NAME = "Qor.Core.BinaryFileStream";

// Any value other than the three named ones means open the file, creating it if it is missing.
Platform::EFileDisposition DispositionOf(BinaryFileStream::EOpenBehavior behavior)
{
    switch (behavior) {
    case BinaryFileStream::eOPEN_IF_EXISTS:
        return Platform::EFileDisposition::eOPEN_EXISTING;
    case BinaryFileStream::eCREATE_IF_NOT_EXISTS:
        return Platform::EFileDisposition::eCREATE_NEW;
    case BinaryFileStream::eCREATE_ALWAYS:
        return Platform::EFileDisposition::eCREATE_ALWAYS;
    default:
        return Platform::EFileDisposition::eOPEN_ALWAYS;
    }
}

} // namespace

BinaryFileStream::BinaryFileStream()
    : m_mode(0), m_open(false), m_currentPos(0), m_inputPos(0), m_outputPos(0), m_handle(Platform::kNO_FILE)
{
}

BinaryFileStream::BinaryFileStream(const std::string& name, unsigned int mode, EOpenBehavior behavior)
    : BinaryFileStream()
{
    // Open stores these two only when it succeeds, so setting them here keeps the requested name
    // and mode even if the open fails.
    m_name = name;
    m_mode = mode;
    Open(name, mode, behavior);
}

BinaryFileStream::~BinaryFileStream()
{
    Platform::CancellationDisabled noCancel;
    try {
        CloseFile();
    } catch (const IOError& error) {
        // A destructor is noexcept by default, so an IOError leaving it would end the program; the
        // flush failure becomes a warning instead.
        IOErrorDuringFlush(error.GetData(AlertInfo::sMESSAGE)).RaiseWarning(QOR_CODE_CONTEXT(), kLOG_NAME);
    } catch (...) {
        Platform::RethrowIfCancellation();
    }
}

// A path that cannot be converted or a file that cannot be opened gives false, not an error. The
// previous file is closed by then, and a failed flush of it can still throw from here.
bool BinaryFileStream::Open(const std::string& name, unsigned int mode, EOpenBehavior behavior)
{
    // The close collects the filters' locks before this stream's; another thread may open the
    // file again meanwhile, so the state is looked at again under the lock.
    for (;;) {
        CloseFile();
        Lock lock(m_mutex, UnboundedWait());
        if (m_open) {
            continue;
        }
        const std::optional<std::string> hostPath = Platform::ToHostPath(name, Platform::EPathSyntax::eNT);
        if (!hostPath) {
            return false;
        }
        const int handle = Platform::OpenRandomAccessFile(*hostPath, (mode & READ_MODE) != 0,
                                                          (mode & WRITE_MODE) != 0, DispositionOf(behavior));
        if (handle == Platform::kNO_FILE) {
            return false;
        }
        const int64 size = Platform::RandomAccessFileSize(handle);
        m_handle = handle;
        m_name = name;
        m_mode = mode;
        m_inputPos = 0;
        // Output starts at the end, so writes to an existing 100-byte file append from 100 while
        // reads start at 0. An unknown size counts as 0.
        m_outputPos = size < 0 ? 0 : size;
        m_currentPos = (mode & READ_MODE) != 0 ? 0 : m_outputPos;
        m_open = true;
        return true;
    }
}

void BinaryFileStream::Close() { CloseFile(); }

void BinaryFileStream::CloseFile()
{
    if (!m_open) {
        return;
    }
    StreamLockSet locks;
    std::exception_ptr failure;
    try {
        FlushAllBufferedOutput(locks);
    } catch (const IOError&) {
        // The failure is kept, not thrown at once, so that the handle is still closed; it is
        // rethrown at the end.
        failure = std::current_exception();
    }
    Lock lock(m_mutex, UnboundedWait());
    if (!m_open) {
        return; // another thread closed it; its failure is not ours to report
    }
    Platform::CloseRandomAccessFile(m_handle);
    m_handle = Platform::kNO_FILE;
    m_open = false;
    // Both the lock and the set are given up before the rethrow, so whoever handles the exception
    // does not run under the chain's locks.
    lock.Release();
    locks.clear();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::string BinaryFileStream::GetFileName() const
{
    Lock lock(m_mutex, UnboundedWait());
    return m_name;
}

bool BinaryFileStream::CheckOpen() const
{
    if (m_open) {
        return true;
    }
    XIOFileNotOpen().RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME);
    return false;
}

bool BinaryFileStream::CheckMode(unsigned int right) const
{
    if (!CheckOpen()) {
        return false;
    }
    if ((m_mode & right) != 0) {
        return true;
    }
    // The error names the access the file does have: a refused read means that it is write-only.
    if (right == READ_MODE) {
        XIOWriteOnlyFile().RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME);
    } else {
        XIOReadOnlyFile().RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME);
    }
    return false;
}

void BinaryFileStream::RaiseSystemFailure(const char* call, const char* operation) const
{
    XIOSystemCallFailure failure(call, operation);
    // The text is that of the latest system error, so call this directly after the failing
    // platform call.
    failure.SetData("SystemError", Platform::LastErrorMessage());
    failure.RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME);
}

int64 BinaryFileStream::SizeOrRaise(const char* operation) const
{
    const int64 size = Platform::RandomAccessFileSize(m_handle);
    if (size < 0) {
        RaiseSystemFailure("::GetFileSize()", operation);
    }
    return size;
}

int64 BinaryFileStream::GetFileSize()
{
    Lock lock(m_mutex, UnboundedWait());
    if (!CheckOpen()) {
        return -1;
    }
    return Platform::RandomAccessFileSize(m_handle);
}

int64 BinaryFileStream::GetCurrentPos()
{
    Lock lock(m_mutex, UnboundedWait());
    if (!CheckOpen()) {
        return -1;
    }
    return m_currentPos;
}

int64 BinaryFileStream::GetInputPos() const
{
    Lock lock(m_mutex, UnboundedWait());
    // There is no open check here: after a close this still gives the last input position.
    return m_inputPos;
}

int64 BinaryFileStream::GetOutputPos() const
{
    Lock lock(m_mutex, UnboundedWait());
    return m_outputPos;
}

int64 BinaryFileStream::Read(void* buffer, int64 count)
{
    Lock lock(m_mutex, UnboundedWait());
    if (!CheckMode(READ_MODE)) {
        return -1;
    }
    if (count < 1) {
        return 0;
    }
    // A write may have moved m_currentPos. With input at 0 and output at 100, writing 10 bytes
    // leaves it at 110; the next read brings it back to 0, and reading 10 bytes then sets current
    // and input to 10 while output stays at 110.
    if (m_currentPos != m_inputPos && !SetFilePos(m_inputPos, eMOVE_FROM_BEGIN)) {
        RaiseSystemFailure("::SetFilePointer()", "BinaryFileStream::Read");
        return -1;
    }
    const int64 result = Platform::ReadAt(m_handle, buffer, static_cast<uint64>(count), m_inputPos);
    if (result < 0) {
        // Nothing was transferred: the input position stays where the system left it.
        RaiseSystemFailure("::ReadFile()", "BinaryFileStream::Read");
        return -1;
    }
    m_currentPos += result;
    m_inputPos = m_currentPos;
    // End of file is reported as -1, because 0 already means that no bytes were asked for.
    return result == 0 ? -1 : result;
}

int BinaryFileStream::Read()
{
    unsigned char byte = 0;
    // The byte is unsigned, so 0xFF comes back as 255 and cannot be mistaken for the -1 of end or
    // failure.
    return Read(&byte, 1) == 1 ? byte : -1;
}

uint64 BinaryFileStream::AvailableBytes()
{
    Lock lock(m_mutex, UnboundedWait());
    if (!CheckOpen()) {
        return 0;
    }
    const int64 size = SizeOrRaise("BinaryFileStream::AvailableBytes");
    // Another process may have cut the file below the input position.
    return size > m_inputPos ? static_cast<uint64>(size - m_inputPos) : 0;
}

void BinaryFileStream::AcquireReadLocks(StreamLockSet& locks)
{
    locks.insert(boost::make_shared<Lock>(m_mutex, UnboundedWait()));
}

void BinaryFileStream::Write(const void* buffer, uint64 count)
{
    Lock lock(m_mutex, UnboundedWait());
    if (!CheckMode(WRITE_MODE) || count == 0) {
        return;
    }
    if (m_currentPos != m_outputPos && !SetFilePos(m_outputPos, eMOVE_FROM_BEGIN)) {
        RaiseSystemFailure("::SetFilePointer()", "BinaryFileStream::Write");
        return;
    }
    const uint64 written = Platform::WriteAt(m_handle, buffer, count, m_outputPos);
    // A short write still advances the positions before the error is raised: 40 of 100 bytes
    // written at 200 leave both at 240, matching what reached the file.
    m_currentPos += static_cast<int64>(written);
    m_outputPos = m_currentPos;
    if (written < count) {
        RaiseSystemFailure("::WriteFile()", "BinaryFileStream::Write");
    }
}

void BinaryFileStream::Write(unsigned char byte) { Write(&byte, 1); }

void BinaryFileStream::Flush()
{
    Lock lock(m_mutex, UnboundedWait());
    // This class holds no buffer, as Write hands its bytes straight to the platform, so only the
    // open state is checked.
    CheckOpen();
}

void BinaryFileStream::AcquireWriteLocks(StreamLockSet& locks)
{
    // The lock lives as long as the set's shared pointer. CloseFile locks m_mutex again while its
    // set may hold this lock, so the mutex must let one thread take it twice.
    locks.insert(boost::make_shared<Lock>(m_mutex, UnboundedWait()));
}

} // namespace Core
} // namespace Qor
