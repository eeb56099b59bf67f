// Files.h - whole-file reads and writes, and temporary directories that remove themselves.
#pragma once

#include <filesystem>
#include <string>

namespace TestSupport {

// The whole content of the file, byte for byte. Throws std::runtime_error ("cannot read <path>: <why>")
// when the file cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Replaces the file's content with `text` (creating the file). Throws std::runtime_error
// ("cannot write <path>: <why>") when it cannot be written.
void WriteFile(const std::filesystem::path& path, const std::string& text);

// The permission bits of the file or directory (07777 at most), or 0xFFFF when it does not exist.
unsigned ModeOf(const std::filesystem::path& path);

// Creates a new directory "<prefix>XXXXXX" (mkdtemp) in $TMPDIR, or /tmp when that is unset or
// empty, and returns its path. Throws std::runtime_error when it cannot.
std::filesystem::path MakeTemporaryDirectory(const std::string& prefix = "qorcore-test-");

// A new temporary directory that is removed with its content when this object is destroyed, and
// with the library's named objects of the folders in it (RemoveNamedObjectsUnder).
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const std::string& prefix = "qorcore-test-");
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The path of `name` inside the directory.
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace TestSupport
