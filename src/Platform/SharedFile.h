// SharedFile.h - a file descriptor that other processes may share: appends, in-place writes, size.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Types.h"

#include <cstdint>
#include <string>

namespace Qor {
namespace Platform {

// An open file that other processes may open, write and append to at the same time (the host has
// no share modes). Descriptors are not inherited by child processes. One thread at a time.
class QORCORE_INTERNAL SharedFile {
public:
    SharedFile() = default;
    ~SharedFile();
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    // Opens for appending, creating the file (0666 less the umask) when missing; every write goes
    // to the end the file has at that moment. The file can be read too (ReadAt) unless its
    // permissions allow writing only; its reads leave the access time alone when the caller owns
    // the file. Closes what was open first.
    bool OpenAppend(const std::string& hostPath);
    // Opens for reading and writing at positions; with `create`, a missing file is created and an
    // existing one emptied.
    bool OpenReadWrite(const std::string& hostPath, bool create);
    bool IsOpen() const { return m_fd >= 0; }

    // Writes all of `data` with one system call, more only when the system took part of it; false
    // on an error or without an open file.
    bool Write(const std::string& data);
    // Writes `data` at `offset` without changing the file's length otherwise.
    bool WriteAt(Core::int64 offset, const std::string& data);
    // Up to `limit` bytes from the start of the file; empty on an error.
    std::string ReadStart(std::size_t limit) const;
    // Reads up to `limit` bytes at `offset` into `out` (fewer at the end of the file); false, with
    // `out` empty, on an error or when the file is open for writing only.
    bool ReadAt(Core::int64 offset, std::size_t limit, std::string& out) const;
    // Cuts the file to length 0.
    bool Truncate();
    // Cuts the file to `length` bytes (0 <= length <= its length).
    bool TruncateTo(Core::int64 length);
    // The length of the open file, -1 on an error.
    Core::int64 Length() const;
    // The length of the open file when `hostPath` still names it (the same device and inode); -1
    // when the path is gone or names another file, as after another process renamed it away.
    Core::int64 LengthIfAt(const std::string& hostPath) const;
    // Closes the file; false when it was not open or the close reported an error.
    bool Close();

private:
    // Keeps the open file's device and inode for LengthIfAt; closes it when they cannot be read.
    bool KeepIdentity();

    int m_fd = -1;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
};

// Renames `from` to `to`, replacing an existing file `to` in one step.
QORCORE_INTERNAL bool ReplaceFile(const std::string& from, const std::string& to);
// Copies the file `from` over `to` (created or replaced).
QORCORE_INTERNAL bool CopyFileOver(const std::string& from, const std::string& to);

// Makes every ReplaceFile call `hook` instead while it is installed; null restores the real
// rename. For tests that provoke a failed rename.
QORCORE_INTERNAL void SetReplaceFileHook(bool (*hook)(const std::string& from, const std::string& to));

} // namespace Platform
} // namespace Qor
