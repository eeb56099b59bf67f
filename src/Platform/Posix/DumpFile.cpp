// DumpFile.cpp - the dump file written unnamed (or under a temporary name) and then put in place.
#include "Platform/DumpFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

constexpr mode_t kDumpMode = S_IRUSR | S_IWUSR;
// Tries of the unlink-and-link that replaces an existing file, which another process may recreate.
constexpr int kLinkAttempts = 3;

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Gives the unnamed file of `descriptor` the name `path`, replacing whatever is there (removed
// first: unlike a rename, a link cannot replace). A link never follows an existing name and never
// writes into an existing file. A file that gets no name is lost with its descriptor.
void LinkAs(int descriptor, const std::string& path)
{
    const std::string source = "/proc/self/fd/" + std::to_string(descriptor);
    for (int attempt = 0; attempt < kLinkAttempts; ++attempt) {
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 || errno != EEXIST ||
            (::unlink(path.c_str()) != 0 && errno != ENOENT)) {
            return;
        }
    }
}

} // namespace

DumpFile::DumpFile(const std::string& path) : m_path(path), m_handle(nullptr)
{
    // Unnamed until it is complete, so that a process ended while it writes leaves no file.
    int descriptor = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kDumpMode);
    if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        // The file system (or the kernel) has no unnamed files.
        m_temporary = path + ".tmp" + std::to_string(::getpid());
        descriptor = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kDumpMode);
    }
    if (descriptor >= 0) {
        m_handle = HandleOfDescriptor(descriptor);
    }
}

DumpFile::~DumpFile()
{
    if (m_handle != nullptr) {
        const int error = errno;
        ::close(DescriptorOfHandle(m_handle));
        if (!m_temporary.empty()) {
            ::unlink(m_temporary.c_str());
        }
        errno = error;
    }
}

void DumpFile::Close()
{
    if (m_handle == nullptr) {
        return;
    }
    const int descriptor = DescriptorOfHandle(m_handle);
    m_handle = nullptr;
    if (m_temporary.empty()) {
        LinkAs(descriptor, m_path);
        ::close(descriptor);
    } else {
        ::close(descriptor);
        if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
            ::unlink(m_temporary.c_str());
        }
    }
}

} // namespace Platform
} // namespace Qor
