// SharedFile.cpp - shared file descriptors with open, write, pwrite, pread, fstat and ftruncate.
#include "Platform/SharedFile.h"

#include "Platform/DescriptorIO.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

std::atomic<bool (*)(const std::string&, const std::string&)> replaceHook{nullptr};

// Writes all of the bytes, at `offset` or (-1) at the descriptor's position.
bool WriteFully(int fd, const std::string& data, Core::int64 offset)
{
    if (fd < 0) {
        return false;
    }
    const std::size_t written = offset < 0 ? WriteAll(fd, data.data(), data.size())
                                           : WriteAllAt(fd, data.data(), data.size(), offset);
    return written == data.size();
}

int OpenRetrying(const std::string& hostPath, int flags)
{
    return RetryAfterSignal(-1, ::open, hostPath.c_str(), flags | O_CLOEXEC, 0666);
}

} // namespace

SharedFile::~SharedFile() { Close(); }

bool SharedFile::OpenAppend(const std::string& hostPath)
{
    Close();
    // Reading the file back (its tail, before each append) leaves its access time alone, so that
    // a read after a write costs no inode update; only the owner may ask for that.
    m_fd = OpenRetrying(hostPath, O_RDWR | O_APPEND | O_CREAT | O_NOATIME);
    if (m_fd < 0 && errno == EPERM) {
        m_fd = OpenRetrying(hostPath, O_RDWR | O_APPEND | O_CREAT);
    }
    if (m_fd < 0 && errno == EACCES) {
        m_fd = OpenRetrying(hostPath, O_WRONLY | O_APPEND | O_CREAT);
    }
    return KeepIdentity();
}

bool SharedFile::OpenReadWrite(const std::string& hostPath, bool create)
{
    Close();
    m_fd = OpenRetrying(hostPath, O_RDWR | (create ? O_CREAT | O_TRUNC : 0));
    return KeepIdentity();
}

bool SharedFile::KeepIdentity()
{
    struct stat info;
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0) {
        m_device = static_cast<std::uint64_t>(info.st_dev);
        m_inode = static_cast<std::uint64_t>(info.st_ino);
        return true;
    }
    Close();
    return false;
}

bool SharedFile::Write(const std::string& data) { return WriteFully(m_fd, data, -1); }

bool SharedFile::WriteAt(Core::int64 offset, const std::string& data) { return WriteFully(m_fd, data, offset); }

std::string SharedFile::ReadStart(std::size_t limit) const
{
    std::string text;
    ReadAt(0, limit, text);
    return text;
}

bool SharedFile::ReadAt(Core::int64 offset, std::size_t limit, std::string& out) const
{
    out.clear();
    if (m_fd < 0) {
        return false;
    }
    std::string bytes(limit, '\0');
    const Core::int64 read = ReadAllAt(m_fd, &bytes[0], limit, offset);
    if (read < 0) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(read));
    out.swap(bytes);
    return true;
}

bool SharedFile::Truncate() { return TruncateTo(0); }

bool SharedFile::TruncateTo(Core::int64 length)
{
    return m_fd >= 0 && RetryAfterSignal(-1, ::ftruncate, m_fd, static_cast<off_t>(length)) == 0;
}

Core::int64 SharedFile::Length() const
{
    struct stat info;
    return m_fd >= 0 && ::fstat(m_fd, &info) == 0 ? static_cast<Core::int64>(info.st_size) : -1;
}

// A descriptor's file never changes, so its identity is read once at the open; what the path
// names then tells both whether it is still the open file and how long that file is.
Core::int64 SharedFile::LengthIfAt(const std::string& hostPath) const
{
    struct stat named;
    const bool at = m_fd >= 0 && ::stat(hostPath.c_str(), &named) == 0 &&
                    static_cast<std::uint64_t>(named.st_dev) == m_device && static_cast<std::uint64_t>(named.st_ino) == m_inode;
    return at ? static_cast<Core::int64>(named.st_size) : -1;
}

bool SharedFile::Close()
{
    if (m_fd < 0) {
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to)
{
    if (auto hook = replaceHook.load()) {
        return hook(from, to);
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool CopyFileOver(const std::string& from, const std::string& to)
{
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
}

void SetReplaceFileHook(bool (*hook)(const std::string& from, const std::string& to)) { replaceHook.store(hook); }

} // namespace Platform
} // namespace Qor
