// FileSystemPosix.cpp - status, directories, removal, rename and listing with stat, mkdir, rmdir, unlink,
// renameat2 and readdir.
#include "Platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool EntryExists(const std::string& hostPath)
{
    struct stat info;
    return ::lstat(hostPath.c_str(), &info) == 0 || errno != ENOENT;
}

} // namespace

FileStatus GetFileStatus(const std::string& hostPath)
{
    std::string path = hostPath;
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return {EFileKind::eNONE, 0};
    }
    if (S_ISREG(info.st_mode)) {
        return {EFileKind::eREGULAR, static_cast<std::uint64_t>(info.st_size)};
    }
    return {S_ISDIR(info.st_mode) ? EFileKind::eDIRECTORY : EFileKind::eOTHER, 0};
}

bool MakeDirectory(const std::string& hostPath) { return ::mkdir(hostPath.c_str(), 0777) == 0; }

bool RemoveDirectory(const std::string& hostPath) { return ::rmdir(hostPath.c_str()) == 0; }

bool RemoveFile(const std::string& hostPath) { return ::unlink(hostPath.c_str()) == 0; }

// renameat2 with RENAME_NOREPLACE; where the file system or the kernel lacks that flag, a check
// for `to` followed by rename.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // No RENAME_NOREPLACE here: the check leaves a window in which a new `to` would be replaced.
    return !EntryExists(to) && std::rename(from.c_str(), to.c_str()) == 0;
}

bool ListDirectory(const std::string& hostPattern, std::vector<std::string>& names)
{
    const std::string::size_type slash = hostPattern.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : hostPattern.substr(0, slash));
    const std::string pattern = slash == std::string::npos ? hostPattern : hostPattern.substr(slash + 1);
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (MatchesWildcard(entry->d_name, pattern)) {
            names.push_back(entry->d_name);
        }
        errno = 0;
    }
    return errno == 0;
}

} // namespace Platform
} // namespace Qor
