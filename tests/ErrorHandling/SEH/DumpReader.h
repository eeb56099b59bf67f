// DumpReader.h - reads back what the tests check in a minidump; runs the fault probe.
#pragma once

#include "TestSupport/ChildProcess.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace SehTests {

namespace fs = std::filesystem;

// What the tests read back from a minidump: the fault, the threads and the module names.
struct DumpSummary {
    std::uint32_t exceptionCode = 0;
    std::uint32_t exceptionThread = 0;
    std::vector<std::uint32_t> threads;
    std::vector<std::string> modules;
};

// A range of process memory as a stream records it.
struct MemoryRange {
    std::uint64_t start;
    std::uint64_t size;
    // Both ranges are half-open. With start 0x1000 and size 0x100, 8 bytes from 0x10F8 end at
    // 0x1100 and are covered, while 8 bytes from 0x10F9 are not.
    bool Covers(std::uint64_t from, std::uint64_t length) const { return from >= start && from + length <= start + size; }
};

// A thread list entry: its id, its stack memory and the stack and instruction pointers of its context.
struct DumpThread {
    std::uint32_t id;
    MemoryRange stack;
    // Both pointers are 0 when the entry has no context record.
    std::uint64_t rsp;
    std::uint64_t rip;
};

// A handle data entry, a memory information entry and a thread information entry.
struct DumpHandle {
    std::uint64_t handle;
    std::string type;
    std::string object;
};
struct DumpMemoryInfo {
    MemoryRange range;
    std::uint32_t protect;
    std::uint32_t type;
};
struct DumpThreadInfo {
    std::uint32_t id;
    std::uint64_t createTime;
    std::uint64_t affinity;
};

// Holds the whole file in memory and resolves each stream by its type number through the
// directory. A stream that is not listed gives an empty result, so a test can't tell from an empty
// list alone whether the stream was there; Stream() answers that.
class DumpReader {
public:
    explicit DumpReader(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        // A file that does not exist leaves the buffer empty, which Valid() then reports as false
        // instead of the constructor throwing.
        m_bytes.resize(fs::exists(file) ? fs::file_size(file) : 0);
        in.read(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
    }

    // The header takes 32 bytes. Only the low half of the version word is compared, so the upper
    // half may hold anything.
    bool Valid() const { return m_bytes.size() >= 32 && U32(0) == 0x504D444D && (U32(4) & 0xFFFF) == 0xA793; }
    std::uint32_t TimeDateStamp() const { return U32(20); }

    // The offset of the stream of `type`, if the directory lists it.
    std::optional<std::uint32_t> Stream(std::uint32_t type) const
    {
        // The header gives the number of streams at offset 8 and the directory's offset at 12.
        // Each directory entry has 12 bytes: type, size, offset. With the directory at 32, entry 1
        // has its type at 44 and its offset at 52. Valid() in the condition keeps the counts of a
        // broken file from driving the loop.
        for (std::uint32_t i = 0; Valid() && i < U32(8); ++i) {
            if (U32(U32(12) + i * 12) == type) {
                return U32(U32(12) + i * 12 + 8);
            }
        }
        return std::nullopt;
    }

    std::optional<DumpSummary> Read() const
    {
        if (!Valid()) {
            return std::nullopt;
        }
        DumpSummary summary;
        // The exception stream has the thread id first and the exception record, which opens with
        // the code, at offset 8.
        if (const auto rva = Stream(6)) {
            summary.exceptionThread = U32(*rva);
            summary.exceptionCode = U32(*rva + 8);
        }
        for (const DumpThread& thread : Threads()) {
            summary.threads.push_back(thread.id);
        }
        if (const auto rva = Stream(4)) {
            for (std::uint32_t m = 0; m < U32(*rva); ++m) {
                // A 4-byte count comes before module entries of 108 bytes, each with the offset of
                // its name at 20. For module 1 that is 4 + 108 + 20 = 132 bytes into the stream.
                summary.modules.push_back(String(U32(*rva + 4 + m * 108 + 20)));
            }
        }
        return summary;
    }

    std::vector<DumpThread> Threads() const
    {
        std::vector<DumpThread> threads;
        if (const auto rva = Stream(3)) {
            for (std::uint32_t t = 0; t < U32(*rva); ++t) {
                const std::uint32_t entry = *rva + 4 + t * 48;
                const std::uint32_t context = U32(entry + 44);
                // A thread entry has 48 bytes: the id at 0, the stack's start at 24 and size at
                // 32, and the context's offset at 44. In an x64 context rsp is at 152 and rip at
                // 248. Without the check for 0, both would be read from the file header.
                threads.push_back({U32(entry), {U64(entry + 24), U32(entry + 32)}, context != 0 ? U64(context + 152) : 0,
                                   context != 0 ? U64(context + 248) : 0});
            }
        }
        return threads;
    }

    // The ranges of the memory list (5) or the 64-bit memory list (9).
    std::vector<MemoryRange> Memory(std::uint32_t type) const
    {
        std::vector<MemoryRange> ranges;
        const auto rva = Stream(type);
        if (rva && type == 5) {
            for (std::uint32_t i = 0; i < U32(*rva); ++i) {
                // In this list a descriptor is an 8-byte start, a 4-byte size and the 4-byte file
                // offset of the bytes, after a 4-byte count.
                ranges.push_back({U64(*rva + 4 + i * 16), U32(*rva + 12 + i * 16)});
            }
        } else if (rva && type == 9) {
            for (std::uint64_t i = 0; i < U64(*rva); ++i) {
                // Here the count has 8 bytes and is followed by one 8-byte file offset shared by
                // all ranges, so descriptors begin at 16 and hold only start and size.
                ranges.push_back({U64(*rva + 16 + i * 16), U64(*rva + 24 + i * 16)});
            }
        }
        return ranges;
    }

    // The bytes the memory list (5) holds at `address`, empty when it holds none.
    std::string MemoryAt(std::uint64_t address, std::size_t length) const
    {
        if (const auto rva = Stream(5)) {
            for (std::uint32_t i = 0; i < U32(*rva); ++i) {
                const MemoryRange range = {U64(*rva + 4 + i * 16), U32(*rva + 12 + i * 16)};
                if (range.Covers(address, length)) {
                    // The distance into the range is added to the file offset of its bytes. For a
                    // range at 0x1000 stored at offset 500, address 0x1010 is read from 516.
                    return m_bytes.substr(U32(*rva + 16 + i * 16) + (address - range.start), length);
                }
            }
        }
        return {};
    }

    std::vector<DumpHandle> Handles() const
    {
        std::vector<DumpHandle> handles;
        if (const auto rva = Stream(12)) {
            for (std::uint32_t i = 0; i < U32(*rva + 8); ++i) {
                // This stream states its own header size and entry size, so the walk uses these
                // instead of fixed ones and still works when entries grow. With sizes 16 and 40,
                // entry 2 is at 16 + 80 = 96.
                const std::uint32_t entry = *rva + U32(*rva) + i * U32(*rva + 4);
                handles.push_back({U64(entry), String(U32(entry + 8)), String(U32(entry + 12))});
            }
        }
        return handles;
    }

    std::vector<DumpMemoryInfo> MemoryInfo() const
    {
        std::vector<DumpMemoryInfo> infos;
        if (const auto rva = Stream(16)) {
            // Unlike the handle stream, the count is 64 bits wide here.
            for (std::uint64_t i = 0; i < U64(*rva + 8); ++i) {
                const std::uint64_t entry = *rva + U32(*rva) + i * U32(*rva + 4);
                infos.push_back({{U64(entry), U64(entry + 24)}, U32(entry + 36), U32(entry + 40)});
            }
        }
        return infos;
    }

    std::vector<std::string> UnloadedModules() const
    {
        std::vector<std::string> names;
        if (const auto rva = Stream(14)) {
            for (std::uint32_t i = 0; i < U32(*rva + 8); ++i) {
                // The name's offset is at 20 within an entry, as in the loaded module list, but
                // the entry size comes from the stream.
                names.push_back(String(U32(*rva + U32(*rva) + i * U32(*rva + 4) + 20)));
            }
        }
        return names;
    }

    std::vector<DumpThreadInfo> ThreadInfo() const
    {
        std::vector<DumpThreadInfo> infos;
        if (const auto rva = Stream(17)) {
            for (std::uint32_t i = 0; i < U32(*rva + 8); ++i) {
                const std::uint32_t entry = *rva + U32(*rva) + i * U32(*rva + 4);
                // The creation time at 16 is in file time units; the affinity mask is at 56.
                infos.push_back({U32(entry), U64(entry + 16), U64(entry + 56)});
            }
        }
        return infos;
    }

private:
    // An offset past the end reads as 0, so the count of a cut-off stream gives no entries. The
    // copy through memcpy allows offsets that are not aligned.
    std::uint32_t U32(std::size_t offset) const
    {
        std::uint32_t value = 0;
        if (offset + 4 <= m_bytes.size()) {
            std::memcpy(&value, &m_bytes[offset], 4);
        }
        return value;
    }
    // The low half comes first.
    std::uint64_t U64(std::size_t offset) const { return U32(offset) | std::uint64_t(U32(offset + 4)) << 32; }
    // A string is its length in bytes followed by UTF-16 units. "File" has length 8 and gives 4
    // characters. Only the low byte of each unit is kept, which suits ASCII paths, and at() throws
    // when the string runs past the end of the file.
    std::string String(std::uint32_t rva) const
    {
        std::string text;
        for (std::uint32_t i = 0; i < U32(rva) / 2; ++i) {
            text += static_cast<char>(m_bytes.at(rva + 4 + i * 2));
        }
        return text;
    }
    std::string m_bytes;
};

inline std::string ProbePath(const char* folder) { return std::string(SEH_PROBES) + "/" + folder + "/fault_probe"; }

// Files the probe names relatively land in `directory`. Its error output is merged into the
// result's `out`, so callers search one text.
inline TestSupport::ChildResult RunProbe(const char* folder, const std::vector<std::string>& arguments,
                                         const fs::path& directory)
{
    std::vector<std::string> argv = {ProbePath(folder)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return TestSupport::ChildProcess(argv).WorkingDirectory(directory.string()).ErrorIntoOutput().Run();
}

} // namespace SehTests
