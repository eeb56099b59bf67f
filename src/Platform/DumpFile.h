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

// A new file of mode 0600 beside `path`, never following a link; renamed over `path` when closed,
// so an existing file is replaced, never reused. The handle is null (and errno set) on failure.
class QORCORE_INTERNAL DumpFile {
public:
    explicit DumpFile(const std::string& path);
    ~DumpFile();
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    HANDLE Handle() const { return m_handle; }
    // Closes the file and renames it over the target.
    void Close();

private:
    std::string m_path;
    std::string m_temporary;
    HANDLE m_handle;
};

} // namespace Platform
} // namespace Qor
