// TempFiles.cpp - temporary folders and files with secure_getenv, mkdtemp and mkstemp.
#include "Platform/TempFiles.h"

#include "Platform/ExitList.h"
#include "Platform/StdMutex.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

// Builds temporary folder paths that end in a slash, so names can be appended directly, and
// creates files with unique names in a given folder. The private folder is made on the first
// request and then shared by the process; this mutex covers its creation, its reading and its
// removal at exit.
StdMutex g_privateFolderMutex;
// Leaked, so that the exit handler can still read it after the static destructors began.
std::string* g_privateFolder QOR_GUARDED_BY(g_privateFolderMutex) = nullptr;

void RemovePrivateFolder()
{
    const StdLock lock(g_privateFolderMutex);
    // rmdir takes away only an empty folder, so one that still holds files stays behind.
    if (g_privateFolder != nullptr) {
        ::rmdir(g_privateFolder->c_str());
    }
}

} // namespace

std::string TempDirectory()
{
    const char* variable = ::secure_getenv("TMPDIR");
    std::string folder = variable != nullptr && *variable != '\0' ? variable : "/tmp/";
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string PrivateTempDirectory()
{
    const StdLock lock(g_privateFolderMutex);
    if (g_privateFolder == nullptr) {
        std::string pattern = TempDirectory() + "QorCore-XXXXXX";
        // mkdtemp fills in the X's in place. A failure stores nothing, so the next call tries
        // again.
        if (::mkdtemp(pattern.data()) == nullptr) {
            return std::string();
        }
        g_privateFolder = new std::string(pattern + "/");
        RegisterModuleExitHandler(&RemovePrivateFolder);
    }
    return *g_privateFolder;
}

bool CreateUniqueFile(const std::string& folder, const std::string& prefix, std::string& name)
{
    std::string pattern = folder + prefix + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    name = pattern;
    return true;
}

} // namespace Platform
} // namespace Qor
