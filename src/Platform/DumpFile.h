// DumpFile.h - a crash-dump file written under a temporary name and then put in place.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/WinTypes.h"

#include <cstdint>
#include <string>

namespace Qor {
namespace Platform {

// A file handle carries its descriptor plus one, so that no valid descriptor is a null handle.
inline HANDLE HandleOfDescriptor(int descriptor) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor) + 1); }
inline int DescriptorOfHandle(HANDLE handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 1); }

// A new file of mode 0600 in the folder of `path`, unnamed until Close gives it the name `path`,
// so that a process ended while it writes leaves no file behind; where the file system has no
// unnamed files, a temporary name beside `path`, never following a link, renamed over `path`.
// An existing file is replaced, never reused; a file never closed is discarded. The handle is
// null (and errno set) on failure.
class QORCORE_INTERNAL DumpFile {
public:
    explicit DumpFile(const std::string& path);
    ~DumpFile();
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    HANDLE Handle() const { return m_handle; }
    // Closes the file and puts it in place of the target.
    void Close();

private:
    std::string m_path;
    // The temporary name; empty for an unnamed file.
    std::string m_temporary;
    HANDLE m_handle;
};

} // namespace Platform
} // namespace Qor
