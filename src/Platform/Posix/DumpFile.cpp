// DumpFile.cpp - the dump file opened O_EXCL under a temporary name and renamed into place.
#include "Platform/DumpFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

DumpFile::DumpFile(const std::string& path)
    : m_path(path), m_temporary(path + ".tmp" + std::to_string(::getpid())), m_handle(nullptr)
{
    const int descriptor =
        ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor >= 0) {
        m_handle = HandleOfDescriptor(descriptor);
    }
}

DumpFile::~DumpFile()
{
    if (m_handle != nullptr) {
        const int error = errno;
        ::close(DescriptorOfHandle(m_handle));
        ::unlink(m_temporary.c_str());
        errno = error;
    }
}

void DumpFile::Close()
{
    if (m_handle == nullptr) {
        return;
    }
    ::close(DescriptorOfHandle(m_handle));
    m_handle = nullptr;
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        ::unlink(m_temporary.c_str());
    }
}

} // namespace Platform
} // namespace Qor
