// Files.cpp - whole-file reads and writes, and temporary directories that remove themselves.
#include "TestSupport/Files.h"

#include "TestSupport/NamedObjects.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace TestSupport {

// Gives tests real files to work on. Reading, writing and creating a directory throw a
// std::runtime_error that carries the path and the system's reason, while ModeOf reports failure
// through its return value. TemporaryDirectory ties MakeTemporaryDirectory to a scope, and its
// destructor clears the named objects before the tree.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    // The iterators read the stream buffer directly, so a read error that the buffer throws
    // arrives here and gets the path added.
    try {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot read " + path.string() + ": " + error.what());
    }
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes what is still buffered, so the one check below covers a failed open, write
    // or flush.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    }
}

unsigned ModeOf(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        // No real mode can equal this value, since the mask keeps results within 07777.
        return 0xFFFFu;
    }
    return static_cast<unsigned>(status.permissions() & std::filesystem::perms::mask);
}

std::filesystem::path MakeTemporaryDirectory(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the six final X characters in place, so the pattern must be a modifiable
    // string and end with them.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create " + pattern + ": " + std::strerror(errno));
    }
    return pattern;
}

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) : m_path(MakeTemporaryDirectory(prefix)) {}

TemporaryDirectory::~TemporaryDirectory()
{
    // Must come before the removal, because the folder's canonical path can only be resolved while
    // the folder exists.
    RemoveNamedObjectsUnder(m_path);
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace TestSupport
