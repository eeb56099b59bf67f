// DumpBuffer.h - the bytes of a minidump as it is assembled, and its stream directory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Qor {
namespace DebugHelp {

// The stream types this writer uses.
enum DumpStreamType : std::uint32_t {
    kThreadListStream = 3,
    kModuleListStream = 4,
    kMemoryListStream = 5,
    kExceptionStream = 6,
    kSystemInfoStream = 7,
    kMemory64ListStream = 9,
    kHandleDataStream = 12,
    kUnloadedModuleListStream = 14,
    kMiscInfoStream = 15,
    kMemoryInfoListStream = 16,
    kThreadInfoListStream = 17,
    kLinuxCpuInfoStream = 0x47670003,
    kLinuxProcStatusStream = 0x47670004,
    kLinuxLsbReleaseStream = 0x47670005,
    kLinuxCmdLineStream = 0x47670006,
    kLinuxAuxvStream = 0x47670008,
    kLinuxMapsStream = 0x47670009
};

// A location in the dump: size and offset.
struct DumpLocation {
    std::uint32_t size;
    std::uint32_t rva;
};

class DumpBuffer {
public:
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

    template <class T> std::uint32_t Append(const T& value) { return AppendBytes(&value, sizeof value); }
    std::uint32_t AppendBytes(const void* data, std::size_t size)
    {
        const std::uint32_t rva = Size();
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
        return rva;
    }
    template <class T> void Put(std::uint32_t rva, const T& value) { std::memcpy(&m_bytes[rva], &value, sizeof value); }
    void Align(std::size_t alignment) { m_bytes.resize((m_bytes.size() + alignment - 1) / alignment * alignment); }
    // Adds `size` zero bytes at the end; Shrink cuts the dump back to `size` bytes.
    void Grow(std::size_t size) { m_bytes.resize(m_bytes.size() + size); }
    void Shrink(std::size_t size) { m_bytes.resize(std::min(size, m_bytes.size())); }
    std::uint8_t* At(std::uint32_t rva) { return m_bytes.data() + rva; }
    // Makes room for `size` more bytes at once.
    void Reserve(std::size_t size) { m_bytes.reserve(m_bytes.size() + size); }

    // A length-prefixed UTF-16 string (ASCII widened; other bytes become '?'), zero-terminated.
    std::uint32_t AppendString(const std::string& text);
    // Records a stream in the directory.
    void AddStream(std::uint32_t type, DumpLocation location) { m_streams.push_back({type, location}); }
    // Appends the whole content of a file as a stream, when it can be read.
    void AddFileStream(std::uint32_t type, const char* path);
    // Writes the directory and the header in place; the header takes the first 32 bytes.
    void Finish();

private:
    struct Stream {
        std::uint32_t type;
        DumpLocation location;
    };
    std::vector<std::uint8_t> m_bytes = std::vector<std::uint8_t>(32);
    std::vector<Stream> m_streams;
};

} // namespace DebugHelp
} // namespace Qor
