// ProcessMemory.h - the mappings of this process and reads of its memory that never fault.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Qor {
namespace DebugHelp {

// One line of /proc/self/maps.
struct Mapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool readable = false;
    bool writable = false;
    bool executable = false;
    bool shared = false;
    std::string path;

    bool Contains(std::uint64_t address) const { return address >= start && address < end; }
    // No file behind it: heap, stacks and other anonymous memory.
    bool Anonymous() const { return path.empty() || path == "[heap]" || path.compare(0, 6, "[stack") == 0; }
    // Kernel pages and device memory, which a dump never reads.
    bool Special() const { return path == "[vvar]" || path == "[vsyscall]" || path.compare(0, 5, "/dev/") == 0; }
};

std::vector<Mapping> ReadMappings();
// The mapping that holds `address`, or null.
const Mapping* FindMapping(const std::vector<Mapping>& mappings, std::uint64_t address);
// Copies up to `size` bytes at `address` into `to`; returns how many could be read from the start on.
std::size_t ReadMemory(std::uint64_t address, void* to, std::size_t size) noexcept;

} // namespace DebugHelp
} // namespace Qor
