// DefaultLogEntriesFile.cpp - appends to "DefaultLog.entries" under its named mutex, and its roll-over.
#include "Log/DefaultLogEntriesFile.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Log/DefaultLogFiles.h"
#include "Platform/FileSystem.h"
#include "Platform/HostPath.h"

#include <algorithm>
#include <iostream>

using namespace Qor::Core;

namespace {

std::string HostPathOf(const PathName& path)
{
    return Qor::Platform::ToHostPath(path, Qor::Platform::EPathSyntax::eNT).value_or(std::string());
}

} // namespace

DefaultLogEntriesFile::DefaultLogEntriesFile() : m_path(PathName::NT) {}

DefaultLogEntriesFile::~DefaultLogEntriesFile() { Close(); }

bool DefaultLogEntriesFile::Open()
{
    if (IsOpen()) {
        return true;
    }
    m_path = DefaultLogFiles::PathOf(DefaultLogFiles::sENTRIES_NAME);
    m_hostPath = HostPathOf(m_path);
    m_namedMutex.reset(new LogFileMutex(m_path));
    return Reopen();
}

bool DefaultLogEntriesFile::Reopen()
{
    return !m_hostPath.empty() && m_file.OpenAppend(m_hostPath);
}

Qor::Core::int64 DefaultLogEntriesFile::PathLength() const
{
    const Qor::Platform::FileStatus status = Qor::Platform::GetFileStatus(m_hostPath);
    return status.kind == Qor::Platform::EFileKind::eREGULAR ? static_cast<Qor::Core::int64>(status.size) : 0;
}

bool DefaultLogEntriesFile::Write(const std::string& text)
{
    if (!IsOpen() && !Open()) {
        return false;
    }
    const boost::shared_ptr<LogFileMutex> mutex = m_namedMutex;
    LogFileLock lock(mutex);
    Qor::Core::int64 length = m_file.LengthIfAt(m_hostPath);
    if (length < 0) {
        if (!Reopen()) {
            return false;
        }
        length = m_file.Length();
    }
    // Only the holder of the mutex may cut the file: without it, another process may be appending.
    const Qor::Core::int64 start = lock.IsHeld() ? RepairTail(length) : -1;
    const bool written = m_file.Write(text);
    if (!written && start >= 0) {
        m_file.TruncateTo(start); // a full disk leaves the part of the text that fitted
    }
    // Rolling over without the mutex would race another process's roll-over; with no mutex at all
    // there is nobody to race, and the file must not grow without bound.
    if (written && (lock.IsHeld() || !mutex->IsValid()) && LengthAfterWrite(start, text.size()) > sROLLOVER_LENGTH) {
        Rollover();
    }
    return written;
}

// The holder of the mutex knows the length the write began at; a writer whose wait timed out may
// have appended too, and is counted at the next decision.
Qor::Core::int64 DefaultLogEntriesFile::LengthAfterWrite(Qor::Core::int64 start, std::size_t size) const
{
    return start >= 0 ? start + static_cast<Qor::Core::int64>(size) : PathLength();
}

Qor::Core::int64 DefaultLogEntriesFile::RepairTail(Qor::Core::int64 length)
{
    if (length <= 0) {
        return length;
    }
    const Qor::Core::int64 whole = EndOfLastRecord(length);
    if (whole < 0 || whole == length || !m_file.TruncateTo(whole)) {
        return length;
    }
    std::cerr << "WARNING: Default log file did not end with a whole record; cut from " << length << " to " << whole
              << " bytes: \n"
              << static_cast<const std::string&>(m_path) << "\n"
              << std::flush;
    return whole;
}

Qor::Core::int64 DefaultLogEntriesFile::EndOfLastRecord(Qor::Core::int64 length) const
{
    const std::string end = DefaultLogFiles::sRECORD_END;
    const Qor::Core::int64 endSize = static_cast<Qor::Core::int64>(end.size());
    // Each block overlaps the one after it by all but one byte of the end, so an end that spans
    // two blocks is found in the earlier one.
    for (Qor::Core::int64 blockEnd = length, block = endSize; blockEnd > 0; block = sREPAIR_BLOCK) {
        const Qor::Core::int64 start = std::max<Qor::Core::int64>(0, blockEnd - block);
        std::string bytes;
        if (!m_file.ReadAt(start, static_cast<std::size_t>(blockEnd - start), bytes)) {
            return -1;
        }
        const std::string::size_type found = bytes.rfind(end);
        if (found != std::string::npos) {
            return start + static_cast<Qor::Core::int64>(found) + endSize;
        }
        blockEnd = start == 0 ? 0 : start + endSize - 1;
    }
    return 0;
}

void DefaultLogEntriesFile::Rollover()
{
    m_file.Close();
    PathName archive = m_path;
    archive.SetLeafAndExt(DefaultLogFiles::sARCHIVE_NAME);
    const std::string archiveHost = HostPathOf(archive);
    // The rename replaces the archive in one step, so no moment passes without one.
    if (Qor::Platform::ReplaceFile(m_hostPath, archiveHost)) {
        if (m_path.Exists()) {
            AssertFailed("!m_PathName.Exists()", QOR_CODE_CONTEXT()); // the assertion's documented text
        }
        Reopen();
        return;
    }
    const bool copied = Qor::Platform::CopyFileOver(m_hostPath, archiveHost);
    if (Reopen() && copied) {
        m_file.Truncate();
    }
}

void DefaultLogEntriesFile::Close()
{
    m_file.Close();
    m_namedMutex.reset();
}
