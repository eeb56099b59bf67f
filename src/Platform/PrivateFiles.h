// PrivateFiles.h - directories and files made for this process's crash data, with their own modes.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>
#include <string>

namespace Qor {
namespace Platform {

// mkdir with `mode` (less the umask); true when the directory was made or a directory is there.
QORCORE_INTERNAL bool MakeDirectoryWithMode(const std::string& hostPath, std::uint32_t mode);

// A write-only file that this object created itself (O_CREAT | O_EXCL | O_CLOEXEC): it never opens
// or truncates a file that was already there. Closed by Close or the destructor.
class QORCORE_INTERNAL NewFile {
public:
    enum EResult { eCREATED, eEXISTS, eFAILED };

    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates the file with `mode` (less the umask); eEXISTS when any entry has that name.
    EResult Create(const std::string& hostPath, std::uint32_t mode);
    // Writes all of `data`; false on a write error or without an open file.
    bool Write(const std::string& data);
    // Closes the file; false when it was not open or the close reported an error.
    bool Close();

private:
    int m_fd = -1;
};

} // namespace Platform
} // namespace Qor
