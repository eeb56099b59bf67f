// DumpBuffer.cpp - strings, file streams, the directory and the header of a minidump.
#include "Platform/DebugHelp/DumpBuffer.h"

#include <ctime>
#include <fstream>
#include <iterator>

namespace Qor {
namespace DebugHelp {

namespace {

// Completes the byte buffer of a minidump. Content is appended at the end and each stream's type
// and location is remembered, while the first 32 bytes stay zero for the header. Finish must come
// last, since it writes the directory from the streams recorded so far and then fills the header.
constexpr std::uint32_t kSIGNATURE = 0x504D444D; // "MDMP"
constexpr std::uint32_t kVERSION = 0xA793;

} // namespace

std::uint32_t DumpBuffer::AppendString(const std::string& text)
{
    Align(4);
    // The prefix counts bytes without the terminator: "ab" stores 4, then takes 6 more bytes.
    const std::uint32_t rva = Append(static_cast<std::uint32_t>(text.size() * 2));
    for (const char c : text) {
        const std::uint16_t wide = static_cast<unsigned char>(c) < 0x80 ? static_cast<std::uint16_t>(c) : u'?';
        Append(wide);
    }
    Append(std::uint16_t(0));
    return rva;
}

void DumpBuffer::AddFileStream(std::uint32_t type, const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return;
    }
    // Read to the end instead of by file size, because /proc files report a size of 0.
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Align(4);
    const std::uint32_t rva = AppendBytes(content.data(), content.size());
    AddStream(type, {static_cast<std::uint32_t>(content.size()), rva});
}

void DumpBuffer::Finish()
{
    Align(4);
    // Taken after aligning, so the header points at the first entry.
    const std::uint32_t directory = Size();
    for (const Stream& stream : m_streams) {
        Append(stream.type);
        Append(stream.location);
    }
    Put(0, kSIGNATURE);
    Put(4, kVERSION);
    Put(8, static_cast<std::uint32_t>(m_streams.size()));
    Put(12, directory);
    Put(16, std::uint32_t(0));
    Put(20, static_cast<std::uint32_t>(std::time(nullptr)));
    Put(24, std::uint64_t(0));
}

} // namespace DebugHelp
} // namespace Qor
