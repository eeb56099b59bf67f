// DumpMemory.h - the memory a minidump holds by its dump type, and the memory information list.
#pragma once

#include "Platform/DebugHelp/DumpBuffer.h"
#include "Platform/DebugHelp/ProcessMemory.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Qor {
namespace DebugHelp {

// Address ranges [start, end), merged where they meet or overlap.
class RangeSet {
public:
    void Add(std::uint64_t start, std::uint64_t end);
    void Remove(std::uint64_t start, std::uint64_t end);
    std::uint64_t Total() const { return m_total; }
    const std::map<std::uint64_t, std::uint64_t>& Ranges() const { return m_ranges; }

private:
    std::map<std::uint64_t, std::uint64_t> m_ranges;
    std::uint64_t m_total = 0;
};

// A thread stack already copied into the dump.
struct StackMemory {
    std::uint64_t start;
    const std::vector<std::uint8_t>* bytes;
    DumpLocation location;
};

// [start, end) of a module kept in the dump.
using ModuleRange = std::pair<std::uint64_t, std::uint64_t>;

// Calls `visit` with every aligned 64-bit word of a stack.
template <class Visit> void ForEachStackWord(const std::vector<std::uint8_t>& bytes, Visit visit)
{
    for (std::size_t offset = 0; offset + 8 <= bytes.size(); offset += 8) {
        std::uint64_t word;
        std::memcpy(&word, &bytes[offset], sizeof word);
        visit(word);
    }
}

// The memory list of the stacks plus what the dump type asks for (data segments, indirectly
// referenced and private read-write memory), or with full memory every readable mapping in a
// 64-bit memory list.
void AddMemoryStreams(DumpBuffer& dump, std::uint32_t dumpType, const std::vector<Mapping>& mappings,
                      const std::vector<ModuleRange>& modules, const std::vector<StackMemory>& stacks);
// One entry per mapping: protection, state and type.
void AddMemoryInfoList(DumpBuffer& dump, const std::vector<Mapping>& mappings, const std::vector<ModuleRange>& modules);

} // namespace DebugHelp
} // namespace Qor
