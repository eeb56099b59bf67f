// DefaultLogEntriesFile.cpp - appends to "DefaultLog.entries" under its named mutex, and its roll-over.
#include "Log/DefaultLogEntriesFile.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Log/DefaultLogFiles.h"
#include "Platform/FileSystem.h"
#include "Platform/HostPath.h"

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
    if (!m_file.IsAt(m_hostPath) && !Reopen()) {
        return false;
    }
    const bool written = m_file.Write(text);
    // Rolling over without the mutex would race another process's roll-over; with no mutex at all
    // there is nobody to race, and the file must not grow without bound.
    if (written && (lock.IsHeld() || !mutex->IsValid()) && PathLength() > sROLLOVER_LENGTH) {
        Rollover();
    }
    return written;
}

void DefaultLogEntriesFile::Rollover()
{
    m_file.Close();
    PathName archive = m_path;
    archive.SetLeafAndExt(DefaultLogFiles::sARCHIVE_NAME);
    const std::string archiveHost = HostPathOf(archive);
    // The rename replaces the archive in one step, so no moment passes without one.
    if (Qor::Platform::ReplaceFile(m_hostPath, archiveHost)) {
        QOR_ASSERT(!m_path.Exists());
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
