// RegistryPosix.cpp - the registry stand-in's folders and value files, written atomically and kept
// private to the user.
#include "Platform/Registry.h"

#include "Platform/DescriptorIO.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

// Keeps a registry as a tree of folders below RegistryRoot, with a folder for a key and a file for
// a value. The key and value functions get the folder from KeyFolder and return 0 or an error
// number, which is then in errno too. RegistrySetValue fills a temporary file and renames it into
// place, so a reader finds either the old value or the new one, whole. The root is worked out anew
// on each call, so a change of the environment moves the store.
constexpr mode_t kFolderMode = S_IRWXU;
constexpr mode_t kValueMode = S_IRUSR | S_IWUSR;
// Larger value files are refused rather than read into memory.
constexpr off_t kLargestValue = 16 * 1024 * 1024;

// A variable's value when it is set to an absolute path; empty otherwise.
std::string AbsoluteFromEnvironment(const char* name)
{
    const char* const value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeOfEffectiveUser()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit; 16384 bytes are used then.
    std::string buffer(static_cast<std::size_t>(size > 0 ? size : 16384), '\0');
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, &buffer[0], buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::string();
    }
    return found->pw_dir;
}

// Without secure, XDG_CONFIG_HOME comes first, then HOME, then the password database through one
// call with secure set. With secure the environment is not consulted, and that branch does not
// call again, so the recursion ends there.
std::string ConfigFolder(bool secure)
{
    if (!secure) {
        const std::string config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
        if (!config.empty()) {
            return config;
        }
    }
    const std::string home = secure ? HomeOfEffectiveUser() : AbsoluteFromEnvironment("HOME");
    if (!home.empty()) {
        return home + "/.config";
    }
    return secure ? std::string() : ConfigFolder(true);
}

// The key's folder in the store, or empty with errno set.
std::string KeyFolder(MSWindows::HKEY root, const std::string& subKey)
{
    std::string path;
    if (!RegistryKeyPath(root, subKey, path)) {
        // Callers return errno when the folder is empty, so each empty result has to set it.
        errno = EBADF;
        return std::string();
    }
    const std::string store = RegistryRoot();
    if (store.empty()) {
        errno = ENOENT;
        return std::string();
    }
    return store + "/" + path;
}

bool IsFolder(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// mkdir -p with the folder mode for every folder made.
int MakeFolders(const std::string& path)
{
    // For /a/b/c this makes /a, /a/b and /a/b/c. The search starts at 1 to skip the leading slash,
    // and npos makes substr take the whole path in the last round.
    for (std::string::size_type slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // An existing folder is fine, which also lets two processes make the same path at once; a
        // plain file in the way gives ENOTDIR.
        if (::mkdir(folder.c_str(), kFolderMode) != 0 && (errno != EEXIST || !IsFolder(folder))) {
            return errno == EEXIST ? ENOTDIR : errno;
        }
        if (slash == std::string::npos) {
            return 0;
        }
    }
}

int WriteContent(int fd, const std::string& content)
{
    return WriteAll(fd, content.data(), content.size()) == content.size() ? 0 : errno;
}

int ReadContent(int fd, std::string& content)
{
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        return errno;
    }
    if (!S_ISREG(status.st_mode)) {
        return EINVAL;
    }
    if (status.st_size > kLargestValue) {
        return EFBIG;
    }
    if (!ReadAll(fd, content, static_cast<std::size_t>(kLargestValue))) {
        return errno;
    }
    // Checked again after the read, because the file may have grown since fstat.
    return content.size() > static_cast<std::size_t>(kLargestValue) ? EFBIG : 0;
}

// Sets errno last, after calls such as close and unlink that may have changed it. It is used for
// success too, with 0.
int Failed(int error)
{
    errno = error;
    return error;
}

} // namespace

std::string RegistryRoot()
{
    // AT_SECURE is nonzero when the program gained privileges as it was started, for instance by a
    // set-user-ID bit; the caller's environment must not choose the store then.
    const bool secure = ::getauxval(AT_SECURE) != 0;
    if (!secure) {
        const std::string root = AbsoluteFromEnvironment("QORCORE_REGISTRY_DIR");
        if (!root.empty()) {
            // Callers append a slash of their own, so "/data/reg/" becomes "/data/reg"; "/" alone
            // is kept.
            return root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root;
        }
    }
    const std::string config = ConfigFolder(secure);
    return config.empty() ? std::string() : config + "/QorCore/registry";
}

int RegistryCreateKey(MSWindows::HKEY root, const std::string& subKey)
{
    const std::string folder = KeyFolder(root, subKey);
    return folder.empty() ? errno : Failed(MakeFolders(folder));
}

int RegistryOpenKey(MSWindows::HKEY root, const std::string& subKey)
{
    const std::string folder = KeyFolder(root, subKey);
    if (folder.empty()) {
        return errno;
    }
    return IsFolder(folder) ? 0 : Failed(ENOENT);
}

// Does not make the key's folder: without it mkostemp fails with ENOENT. The temporary file lies
// in that same folder because rename cannot cross file systems.
int RegistrySetValue(MSWindows::HKEY root, const std::string& subKey, const std::string& valueName,
                     std::uint32_t type, const std::vector<unsigned char>& data)
{
    const std::string folder = KeyFolder(root, subKey);
    if (folder.empty()) {
        return errno;
    }
    // '%' followed by other than two hex digits: no key or value is ever named so.
    std::string temporary = folder + "/%tmp.XXXXXX";
    const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int error = ::fchmod(fd, kValueMode) == 0 ? WriteContent(fd, FormatRegistryValue(type, data)) : errno;
    // The data must reach the disk before the rename, or a crash could leave the value's name on
    // an incomplete file.
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    // The descriptor is closed in any case, but an earlier error is the one reported.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.c_str(), (folder + "/" + RegistryValueFileName(valueName)).c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
    }
    return Failed(error);
}

int RegistryQueryValue(MSWindows::HKEY root, const std::string& subKey, const std::string& valueName,
                       std::uint32_t& type, std::vector<unsigned char>& data)
{
    const std::string folder = KeyFolder(root, subKey);
    if (folder.empty()) {
        return errno;
    }
    const std::string file = folder + "/" + RegistryValueFileName(valueName);
    // O_NOFOLLOW makes the open fail when the value file itself is a symbolic link; links among
    // the folders above it are still followed.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return errno;
    }
    std::string content;
    int error = ReadContent(fd, content);
    ::close(fd);
    if (error == 0 && !ParseRegistryValue(content, type, data)) {
        error = EINVAL;
    }
    return Failed(error);
}

} // namespace Platform
} // namespace Qor
