// VersionResource.cpp - the version note found through the program headers of an ELF file.
#include "Platform/VersionResource.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Qor {
namespace Platform {

namespace {

// Reads version data from a note in a 64-bit ELF file and serves it through three Windows-style
// calls. The size call and the fetch call each read the file and build a self-contained block: a
// header, the translation pairs and zero-terminated key=value lines. The query call then works on
// that block alone and hands out pointers into it, without touching the file. A caller asks for
// the size, fetches into a buffer at least that large, then queries.
const char kOwner[] = "Qor";
constexpr Elf64_Word kNoteType = 1;
const char kTranslation[] = "\\VarFileInfo\\Translation";

// A regular file, closed when the read ends. Anything else (a FIFO, a device, a folder) reads as
// nothing; opened without blocking, so that a FIFO without a writer does not hold the caller.
class FileReader {
public:
    explicit FileReader(const char* path) : m_fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
        struct stat status;
        if (m_fd >= 0 && (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileReader()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    bool Read(void* data, std::size_t size, off_t at) const
    {
        // A short read counts as a failure, so a truncated file never leaves a structure half
        // filled.
        return m_fd >= 0 && ::pread(m_fd, data, size, at) == static_cast<ssize_t>(size);
    }

private:
    int m_fd;
};

// Rounds up to a multiple of the alignment, which must be a power of two for the mask to work:
// Align(5, 4) is 8 & ~3 = 8, and Align(8, 4) stays 8.
std::size_t Align(std::size_t value, std::size_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// The descriptor of the version note in one note segment, or empty.
std::string FindNote(const std::vector<char>& segment, std::size_t alignment)
{
    std::size_t at = 0;
    while (at + sizeof(Elf64_Nhdr) <= segment.size()) {
        Elf64_Nhdr header;
        std::memcpy(&header, segment.data() + at, sizeof header);
        const std::size_t name = at + sizeof header;
        const std::size_t descriptor = name + Align(header.n_namesz, alignment);
        const std::size_t next = descriptor + Align(header.n_descsz, alignment);
        // Only the unpadded descriptor has to fit, so the last note may lack its trailing padding.
        // The second test guarantees that the walk moves forward.
        if (descriptor + header.n_descsz > segment.size() || next <= at) {
            return std::string();
        }
        // The name size includes the terminating zero, so it must be 4 here. The check above has
        // already kept the name inside the segment.
        if (header.n_type == kNoteType && header.n_namesz == sizeof kOwner &&
            std::memcmp(segment.data() + name, kOwner, sizeof kOwner) == 0) {
            return std::string(segment.data() + descriptor, header.n_descsz);
        }
        at = next;
    }
    return std::string();
}

std::string ReadVersionNote(const char* path)
{
    const FileReader file(path);
    Elf64_Ehdr elf;
    // The entry size must match because the loop below steps through the table in units of
    // Elf64_Phdr.
    if (!file.Read(&elf, sizeof elf, 0) || std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 ||
        elf.e_ident[EI_CLASS] != ELFCLASS64 || elf.e_phentsize != sizeof(Elf64_Phdr)) {
        return std::string();
    }
    for (Elf64_Half i = 0; i < elf.e_phnum; ++i) {
        Elf64_Phdr program;
        if (!file.Read(&program, sizeof program, static_cast<off_t>(elf.e_phoff + i * sizeof program))) {
            return std::string();
        }
        // The 1 MiB limit keeps a damaged size field from causing a huge allocation.
        if (program.p_type != PT_NOTE || program.p_filesz > (1u << 20)) {
            continue;
        }
        std::vector<char> segment(program.p_filesz);
        if (!file.Read(segment.data(), segment.size(), static_cast<off_t>(program.p_offset))) {
            continue;
        }
        // Notes are padded to 4 bytes unless the segment asks for more, so an alignment of 0 or 1
        // also counts as 4.
        const std::string note = FindNote(segment, program.p_align > 4 ? 8 : 4);
        if (!note.empty()) {
            return note;
        }
    }
    return std::string();
}

// The block: the byte count of the text, the count of translation pairs, the pairs, then the note's
// lines, each ending in a zero.
struct BlockHeader {
    std::uint32_t textSize;
    std::uint32_t pairCount;
};

// Splits each blank-separated hex word into two 16-bit values, high half first: "040904B0" gives
// 0x0409, then 0x04B0. A word that is not hex makes stoul throw, which ReadBlock turns into an
// empty block. After the last word the position is npos, which ends the loop.
std::vector<std::uint16_t> ParsePairs(const std::string& value)
{
    std::vector<std::uint16_t> pairs;
    std::string::size_type at = 0;
    while ((at = value.find_first_not_of(' ', at)) != std::string::npos) {
        const auto end = value.find(' ', at);
        const unsigned long pair = std::stoul(value.substr(at, end - at), nullptr, 16);
        pairs.push_back(static_cast<std::uint16_t>(pair >> 16));
        pairs.push_back(static_cast<std::uint16_t>(pair & 0xFFFF));
        at = end;
    }
    return pairs;
}

// Turns line ends into zeros and adds one if the last line has none: "a=1\nb=2" is 7 bytes and
// becomes 8, two strings with their zeros. If several lines carry the translation key, the last
// one wins.
std::vector<char> BuildBlock(const std::string& note)
{
    std::string text = note;
    std::vector<std::uint16_t> pairs;
    std::string::size_type at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string::npos) {
            text.push_back('\0');
            end = text.size() - 1;
        }
        text[end] = '\0';
        const std::string line = text.substr(at, end - at);
        const auto equals = line.find('=');
        if (equals != std::string::npos && line.compare(0, equals, kTranslation) == 0) {
            pairs = ParsePairs(line.substr(equals + 1));
        }
        at = end + 1;
    }
    const BlockHeader header = {static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(pairs.size() / 2)};
    std::vector<char> block(sizeof header + pairs.size() * sizeof(std::uint16_t) + text.size());
    std::memcpy(block.data(), &header, sizeof header);
    std::memcpy(block.data() + sizeof header, pairs.data(), pairs.size() * sizeof(std::uint16_t));
    std::memcpy(block.data() + sizeof header + pairs.size() * sizeof(std::uint16_t), text.data(), text.size());
    return block;
}

// An empty result stands for every failure; a built block is never empty, since it holds at least
// its header.
std::vector<char> ReadBlock(const char* path)
{
    const std::string note = path == nullptr ? std::string() : ReadVersionNote(path);
    if (note.empty()) {
        return std::vector<char>();
    }
    try {
        return BuildBlock(note);
    } catch (const std::exception&) {
        return std::vector<char>(); // a malformed translation table
    }
}

} // namespace

DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle)
{
    if (handle != nullptr) {
        *handle = 0;
    }
    return static_cast<DWORD>(ReadBlock(path).size());
}

BOOL GetFileVersionInfoA(const char* path, DWORD, DWORD size, void* data)
{
    const std::vector<char> block = ReadBlock(path);
    // The file is read afresh here, so it may have changed since the size was asked for; a buffer
    // that is now too small gets nothing rather than part of a block.
    if (block.empty() || data == nullptr || size < block.size()) {
        return kFALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return kTRUE;
}

// The results point into the caller's block and stay valid only as long as it does. The block must
// be one that GetFileVersionInfoA filled, because its header's counts are used as they stand. The
// length is in bytes for the translation pairs and excludes the terminating zero for a text value.
BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, unsigned int* length)
{
    if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr) {
        return kFALSE;
    }
    const char* bytes = static_cast<const char*>(block);
    BlockHeader header;
    std::memcpy(&header, bytes, sizeof header);
    const char* pairs = bytes + sizeof header;
    if (std::strcmp(subBlock, kTranslation) == 0) {
        *buffer = const_cast<char*>(pairs);
        *length = header.pairCount * 2 * sizeof(std::uint16_t);
        return header.pairCount > 0 ? kTRUE : kFALSE;
    }
    const char* text = pairs + header.pairCount * 2 * sizeof(std::uint16_t);
    const std::size_t keyLength = std::strlen(subBlock);
    for (const char* line = text; line < text + header.textSize; line += std::strlen(line) + 1) {
        // The '=' must follow the key directly, so asking for "File" does not match a line
        // "FileVersion=1". The comparison is case-sensitive.
        if (std::strncmp(line, subBlock, keyLength) == 0 && line[keyLength] == '=') {
            *buffer = const_cast<char*>(line + keyLength + 1);
            *length = static_cast<unsigned int>(std::strlen(line + keyLength + 1));
            return kTRUE;
        }
    }
    return kFALSE;
}

} // namespace Platform
} // namespace Qor
