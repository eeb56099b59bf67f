// RandomAccessFile.h - regular files read and written at explicit positions, for the file streams.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Types.h"

#include <string>

namespace Qor {
namespace Platform {

// What opening does with an existing or a missing file (the Windows creation dispositions).
enum class EFileDisposition {
    eOPEN_EXISTING, // an existing file only
    eCREATE_NEW,    // a file that does not exist yet
    eCREATE_ALWAYS, // create, or empty an existing file
    eOPEN_ALWAYS    // open, creating when missing
};

// The handle of no file.
constexpr int kNO_FILE = -1;

// Opens the regular file at `hostPath` for reading, writing or both (neither reads), not
// inherited by child processes, new files with 0666 less the umask. Sharing follows the Windows
// "share read" mode between handles of this kind: read-only handles coexist, a handle with write
// excludes every other (an advisory lock; a conflict fails the open). A file that would be emptied
// is emptied only once the lock is held. Never blocks on a FIFO; a directory or other non-regular
// file fails. Returns the handle, or kNO_FILE with the error recorded as the thread's last error.
QORCORE_INTERNAL int OpenRandomAccessFile(const std::string& hostPath, bool read, bool write,
                                          EFileDisposition disposition);

// Closes the handle; the result of the close is not reported.
QORCORE_INTERNAL void CloseRandomAccessFile(int handle);

// The size of the open file in bytes, -1 when it cannot be read.
QORCORE_INTERNAL Core::int64 RandomAccessFileSize(int handle);

// Reads at most `count` bytes at `position`; a transfer may be shorter than asked. Returns the
// bytes read (0 at the end of the file) or -1 with the error recorded.
QORCORE_INTERNAL Core::int64 ReadAt(int handle, void* buffer, Core::uint64 count, Core::int64 position);

// Writes all `count` bytes at `position`, looping over short transfers. Returns the bytes written:
// `count`, or fewer with the error recorded when a transfer failed.
QORCORE_INTERNAL Core::uint64 WriteAt(int handle, const void* buffer, Core::uint64 count, Core::int64 position);

// Cuts the file to `size` bytes; false with the error recorded on failure.
QORCORE_INTERNAL bool TruncateRandomAccessFile(int handle, Core::int64 size);

} // namespace Platform
} // namespace Qor
