// PrivateFiles.cpp - mkdir with a mode and exclusive file creation for crash data.
#include "Platform/PrivateFiles.h"

#include "Platform/DescriptorIO.h"
#include "Platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

// Creates directories and files with their mode given in the creating call, so they are not open
// more widely at first. An existing directory is accepted with the mode it has, while NewFile
// refuses a name in use and owns its descriptor until Close.
bool MakeDirectoryWithMode(const std::string& hostPath, std::uint32_t mode)
{
    if (::mkdir(hostPath.c_str(), static_cast<mode_t>(mode)) == 0) {
        return true;
    }
    return errno == EEXIST && GetFileStatus(hostPath).kind == EFileKind::eDIRECTORY;
}

NewFile::~NewFile() { Close(); }

NewFile::EResult NewFile::Create(const std::string& hostPath, std::uint32_t mode)
{
    Close();
    m_fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (m_fd >= 0) {
        return eCREATED;
    }
    return errno == EEXIST ? eEXISTS : eFAILED;
}

bool NewFile::Write(const std::string& data)
{
    return m_fd >= 0 && WriteAll(m_fd, data.data(), data.size()) == data.size();
}

bool NewFile::Close()
{
    if (m_fd < 0) {
        return false;
    }
    const int fd = m_fd;
    // Cleared before closing, so a failed close is not repeated on a descriptor number that may be
    // reused.
    m_fd = -1;
    return ::close(fd) == 0;
}

} // namespace Platform
} // namespace Qor
