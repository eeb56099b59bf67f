// RandomAccessFile.cpp - open with O_NONBLOCK while opening, flock for the share mode, pread and
// pwrite at explicit positions, ftruncate.
#include "Platform/RandomAccessFile.h"

#include "Platform/DescriptorIO.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static_assert(sizeof(off_t) == 8, "file positions are 64-bit");

namespace Qor {
namespace Platform {

namespace {

// Linux moves at most this many bytes in one read or write.
constexpr Core::uint64 kMAX_TRANSFER = 0x7ffff000;

int OpenFlags(bool read, bool write, EFileDisposition disposition)
{
    // Emptying a file needs write access, as it does on Windows.
    if (disposition == EFileDisposition::eCREATE_ALWAYS) {
        write = true;
        read = true;
    }
    int flags = write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
    case EFileDisposition::eOPEN_EXISTING:
        break;
    case EFileDisposition::eCREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    default:
        flags |= O_CREAT;
        break;
    }
    return flags | O_CLOEXEC | O_NONBLOCK;
}

// Fails the open, keeping the errno that made it fail.
int Abandon(int fd, int error)
{
    ::close(fd);
    errno = error;
    return kNO_FILE;
}

// flock is per open file description, so two handles of one process exclude each other as two
// processes do; fcntl locks would be per process and dropped by any close of the file.
bool TakeShareLock(int fd, bool write)
{
    if (::flock(fd, (write ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
        return true;
    }
    // A file system without locks is used unlocked.
    return errno == ENOLCK || errno == EOPNOTSUPP;
}

} // namespace

int OpenRandomAccessFile(const std::string& hostPath, bool read, bool write, EFileDisposition disposition)
{
    const int fd = ::open(hostPath.c_str(), OpenFlags(read, write, disposition), 0666);
    if (fd < 0) {
        return kNO_FILE;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        return Abandon(fd, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return Abandon(fd, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return Abandon(fd, errno);
    }
    // Emptying needs write access, so it excludes every other handle as a writer does.
    if (!TakeShareLock(fd, write || disposition == EFileDisposition::eCREATE_ALWAYS)) {
        return Abandon(fd, errno == EWOULDBLOCK ? EBUSY : errno);
    }
    if (disposition == EFileDisposition::eCREATE_ALWAYS && ::ftruncate(fd, 0) != 0) {
        return Abandon(fd, errno);
    }
    return fd;
}

void CloseRandomAccessFile(int handle)
{
    if (handle != kNO_FILE) {
        ::close(handle);
    }
}

Core::int64 RandomAccessFileSize(int handle)
{
    struct stat info;
    return ::fstat(handle, &info) == 0 ? static_cast<Core::int64>(info.st_size) : -1;
}

Core::int64 ReadAt(int handle, void* buffer, Core::uint64 count, Core::int64 position)
{
    return RetryAfterSignal(-1, ::pread, handle, buffer, std::min(count, kMAX_TRANSFER), position);
}

Core::uint64 WriteAt(int handle, const void* buffer, Core::uint64 count, Core::int64 position)
{
    return WriteAllAt(handle, buffer, static_cast<std::size_t>(count), position);
}

bool TruncateRandomAccessFile(int handle, Core::int64 size) { return ::ftruncate(handle, size) == 0; }

} // namespace Platform
} // namespace Qor
