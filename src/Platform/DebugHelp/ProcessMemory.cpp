// ProcessMemory.cpp - /proc/self/maps and process_vm_readv of this process's own memory.
#include "Platform/DebugHelp/ProcessMemory.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/uio.h>
#include <unistd.h>

namespace Qor {
namespace DebugHelp {

// Parses this process's memory map and reads its memory through the kernel. ReadMappings keeps the
// kernel's ascending address order, which the binary search in FindMapping depends on. ReadMemory
// works without the map and reports unreadable addresses by a short count.
std::vector<Mapping> ReadMappings()
{
    std::vector<Mapping> mappings;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode;
        fields >> range >> permissions >> offset >> device >> inode;
        const std::size_t dash = range.find('-');
        if (dash == std::string::npos || permissions.size() < 4) {
            continue;
        }
        Mapping mapping;
        mapping.start = std::stoull(range.substr(0, dash), nullptr, 16);
        mapping.end = std::stoull(range.substr(dash + 1), nullptr, 16);
        mapping.readable = permissions[0] == 'r';
        mapping.writable = permissions[1] == 'w';
        mapping.executable = permissions[2] == 'x';
        mapping.shared = permissions[3] == 's';
        // Takes the rest of the line, so a path with spaces stays whole; anonymous memory leaves
        // it empty.
        std::getline(fields >> std::ws, mapping.path);
        mappings.push_back(std::move(mapping));
    }
    return mappings;
}

const Mapping* FindMapping(const std::vector<Mapping>& mappings, std::uint64_t address)
{
    // Finds the first mapping that ends above the address. With 0x1000-0x2000 and 0x3000-0x4000,
    // address 0x2500 finds the second, and Contains then rejects it.
    const auto found = std::upper_bound(mappings.begin(), mappings.end(), address,
                                        [](std::uint64_t value, const Mapping& mapping) { return value < mapping.end; });
    return found != mappings.end() && found->Contains(address) ? &*found : nullptr;
}

std::size_t ReadMemory(std::uint64_t address, void* to, std::size_t size) noexcept
{
    std::size_t done = 0;
    while (done < size) {
        iovec local = {static_cast<char*>(to) + done, size - done};
        iovec remote = {reinterpret_cast<void*>(address + done), size - done};
        // The kernel does the copy, so an unmapped address gives an error instead of a fault.
        const ssize_t result = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
        if (result <= 0) {
            break;
        }
        // A partial read continues behind the bytes already copied.
        done += static_cast<std::size_t>(result);
    }
    return done;
}

} // namespace DebugHelp
} // namespace Qor
