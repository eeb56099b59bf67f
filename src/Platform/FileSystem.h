// FileSystem.h - the file-system calls behind PathName: status, directories, removal, rename, listing.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor {
namespace Platform {

enum class EFileKind { eNONE, eREGULAR, eDIRECTORY, eOTHER };

struct FileStatus {
    EFileKind kind;
    std::uint64_t size; // bytes of a regular file, else 0
};

// The status of the entry at `hostPath` (symbolic links followed); one trailing "/" is ignored
// unless the path is "/". eNONE when nothing can be found there.
QORCORE_INTERNAL FileStatus GetFileStatus(const std::string& hostPath);

// Makes a directory with the usual mode (0777 less the umask).
QORCORE_INTERNAL bool MakeDirectory(const std::string& hostPath);
// Removes an empty directory.
QORCORE_INTERNAL bool RemoveDirectory(const std::string& hostPath);
// Removes a file; never removes a directory.
QORCORE_INTERNAL bool RemoveFile(const std::string& hostPath);

// Renames `from` to `to` and fails when `to` exists, also when it appears just before the call
// (where the file system cannot refuse to replace, a check for `to` followed by a rename).
QORCORE_INTERNAL bool RenameNoReplace(const std::string& from, const std::string& to);

// Windows wildcard matching: "*" any run of characters, "?" exactly one, every other character
// literal (brackets and backslash included), ASCII letters without regard to case; "*.*" is "*".
QORCORE_INTERNAL bool MatchesWildcard(const std::string& name, const std::string& pattern);

// Appends to `names`, in the order of the system, every entry name ("." and ".." included) of the
// folder of `hostPattern` (the text up to its last "/") that matches the wildcard after that "/".
// True when the folder was read to its end, false when it cannot be opened or read.
QORCORE_INTERNAL bool ListDirectory(const std::string& hostPattern, std::vector<std::string>& names);

} // namespace Platform
} // namespace Qor
