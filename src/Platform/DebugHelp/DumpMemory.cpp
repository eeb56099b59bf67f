// DumpMemory.cpp - memory ranges by dump type, the memory lists and the memory information list.
#include "Platform/DebugHelp/DumpMemory.h"
#include "Platform/MiniDumpTypes.h"

#include <algorithm>

namespace Qor {
namespace DebugHelp {

using namespace Platform;

namespace {

// The bytes around a stack word that points into writable memory, and their limit in total.
constexpr std::uint64_t kIndirectReach = 256;
// 4 MiB, counted apart from kMemoryLimit.
constexpr std::uint64_t kIndirectLimit = 4u << 20;
// The memory copied besides the stacks.
constexpr std::uint64_t kMemoryLimit = 256u << 20;

// Both ranges are half-open, so a mapping that merely touches a module's end does not count; one
// shared byte is enough.
bool InModule(const std::vector<ModuleRange>& modules, const Mapping& mapping)
{
    return std::any_of(modules.begin(), modules.end(), [&mapping](const ModuleRange& module) {
        return mapping.start < module.second && mapping.end > module.first;
    });
}

// Treats each stack word as a possible pointer and keeps the bytes around its target. The windows
// are gathered in a set of their own, so memory already in `ranges` does not use up their limit,
// and overlapping windows are counted once in the total.
void AddIndirect(RangeSet& ranges, const std::vector<Mapping>& mappings, const std::vector<StackMemory>& stacks)
{
    RangeSet indirect;
    for (const StackMemory& stack : stacks) {
        ForEachStackWord(*stack.bytes, [&](std::uint64_t word) {
            const Mapping* mapping = FindMapping(mappings, word);
            if (mapping == nullptr || !mapping->readable || !mapping->writable || mapping->Special()) {
                return;
            }
            // The inner min stops the subtraction from wrapping below zero, and the mapping's
            // bounds clip the window. For word 0x5010 in a mapping [0x5000, 0x9000) the window is
            // [0x5000, 0x5110).
            const std::uint64_t start = std::max(mapping->start, word - std::min(word, kIndirectReach));
            const std::uint64_t end = std::min(mapping->end, word + kIndirectReach);
            // The window counts in full even where it overlaps earlier ones, so the merged total
            // cannot pass the limit. A window that does not fit is skipped, and a later, shorter
            // one may still be added.
            if (indirect.Total() + (end - start) <= kIndirectLimit) {
                indirect.Add(start, end);
            }
        });
    }
    for (const auto& [start, end] : indirect.Ranges()) {
        ranges.Add(start, end);
    }
}

// The mappings `wanted` accepts, in address order; when they do not all fit within the memory
// limit, the largest are left out.
template <class Wanted> std::vector<const Mapping*> ChooseMappings(const std::vector<Mapping>& mappings, Wanted wanted)
{
    // The result points into `mappings`, which must outlive it unchanged.
    std::vector<const Mapping*> candidates;
    for (const Mapping& mapping : mappings) {
        if (mapping.readable && !mapping.Special() && wanted(mapping)) {
            candidates.push_back(&mapping);
        }
    }
    const auto size = [](const Mapping* mapping) { return mapping->end - mapping->start; };
    // Smallest first, so the limit is spent on as many mappings as possible; the stable sort keeps
    // equal sizes in their incoming order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&size](const Mapping* left, const Mapping* right) { return size(left) < size(right); });
    std::vector<const Mapping*> chosen;
    std::uint64_t total = 0;
    for (const Mapping* mapping : candidates) {
        // Stopping here is enough, since the mappings that follow are at least as large. With
        // three of 100 MiB, two are taken and the third would reach 300 MiB, above the limit of
        // 256.
        if (total + size(mapping) > kMemoryLimit) {
            break;
        }
        total += size(mapping);
        chosen.push_back(mapping);
    }
    // Back to address order after the sort by size.
    std::sort(chosen.begin(), chosen.end(), [](const Mapping* left, const Mapping* right) { return left->start < right->start; });
    return chosen;
}

// Whole mappings the dump type asks for: the modules' writable data and private read-write memory.
void AddMappings(RangeSet& ranges, std::uint32_t dumpType, const std::vector<Mapping>& mappings,
                 const std::vector<ModuleRange>& modules)
{
    const auto wanted = [&](const Mapping& mapping) {
        const bool data = (dumpType & kWithDataSegs) != 0 && InModule(modules, mapping);
        const bool privateMemory = (dumpType & kWithPrivateReadWriteMemory) != 0 && !mapping.shared && mapping.Anonymous();
        return mapping.writable && (data || privateMemory);
    };
    for (const Mapping* mapping : ChooseMappings(mappings, wanted)) {
        ranges.Add(mapping->start, mapping->end);
    }
}

// Appends the readable start of [start, end); returns how many bytes it holds.
std::uint32_t AppendMemory(DumpBuffer& dump, std::uint64_t start, std::uint64_t end)
{
    // The offset is taken before growing and the pointer after it, because Grow may move the
    // buffer. Shrink then drops the part that was not read, so a failed read leaves the dump at
    // its former size.
    const std::uint32_t rva = dump.Size();
    dump.Grow(end - start);
    const std::size_t read = ReadMemory(start, dump.At(rva), end - start);
    dump.Shrink(rva + read);
    return static_cast<std::uint32_t>(read);
}

// Stacks are listed by the location they already have in the dump; only the other ranges are
// copied here. The contents go first and the table after them, because the number of entries is
// known only once each range has been read.
void AddMemoryList(DumpBuffer& dump, const RangeSet& ranges, const std::vector<StackMemory>& stacks)
{
    std::vector<std::pair<std::uint64_t, DumpLocation>> entries;
    for (const StackMemory& stack : stacks) {
        entries.emplace_back(stack.start, stack.location);
    }
    // The 16 bytes per range cover the padding of the alignment below, so that copying large
    // ranges does not reallocate the buffer again and again.
    dump.Reserve(ranges.Total() + ranges.Ranges().size() * 16);
    for (const auto& [start, end] : ranges.Ranges()) {
        dump.Align(16);
        const std::uint32_t rva = dump.Size();
        const std::uint32_t size = AppendMemory(dump, start, end);
        // A range with no readable byte gets no entry; a partly readable one is listed with the
        // size actually read.
        if (size != 0) {
            entries.push_back({start, {size, rva}});
        }
    }
    dump.Align(4);
    const std::uint32_t rva = dump.Append(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [start, location] : entries) {
        dump.Append(start);
        dump.Append(location);
    }
    dump.AddStream(kMemoryListStream, {dump.Size() - rva, rva});
}

// Every readable mapping, its bytes one after another from the base offset on.
void AddMemory64List(DumpBuffer& dump, const std::vector<Mapping>& mappings)
{
    // The predicate accepts everything, so just readability, Special and the memory limit decide.
    const std::vector<const Mapping*> chosen = ChooseMappings(mappings, [](const Mapping&) { return true; });
    std::uint64_t total = 0;
    for (const Mapping* mapping : chosen) {
        total += mapping->end - mapping->start;
    }
    // 8 bytes for alignment, 16 for the count and base offset, 16 per table entry, then the
    // contents.
    dump.Reserve(8 + 16 + chosen.size() * 16 + total);
    dump.Align(8);
    const std::uint32_t rva = dump.Size();
    // The table is reserved at full length before any content, which fixes the base offset. Its
    // entries are filled in as the reads succeed.
    dump.Grow(16 + chosen.size() * 16);
    const std::uint32_t base = dump.Size();
    std::uint64_t count = 0;
    for (const Mapping* mapping : chosen) {
        // No alignment between mappings: the entries hold no offsets, so a reader finds each
        // content by adding up the sizes before it.
        const std::uint32_t size = AppendMemory(dump, mapping->start, mapping->end);
        if (size != 0) {
            dump.Put(rva + 16 + count * 16, mapping->start);
            dump.Put(rva + 24 + count * 16, std::uint64_t(size));
            // Advances only for a mapping that yielded bytes, so the used entries stay contiguous.
            // Unused slots remain zero in front of the base and are left out of the stream's size.
            ++count;
        }
    }
    dump.Put(rva, count);
    dump.Put(rva + 8, std::uint64_t(base));
    dump.AddStream(kMemory64ListStream, {static_cast<std::uint32_t>(16 + count * 16), rva});
}

// Write access without read access is reported like read-write, since the first test needs both to
// be absent.
std::uint32_t Protection(const Mapping& mapping)
{
    if (!mapping.readable && !mapping.writable) {
        return mapping.executable ? 0x10 : 0x01;
    }
    if (mapping.executable) {
        return mapping.writable ? 0x40 : 0x20;
    }
    return mapping.writable ? 0x04 : 0x02;
}

} // namespace

// Keeps the ranges disjoint and non-adjacent, and m_total equal to the sum of their lengths. An
// empty or reversed range changes nothing.
void RangeSet::Add(std::uint64_t start, std::uint64_t end)
{
    if (start >= end) {
        return;
    }
    // upper_bound finds the first range that starts after `start`, so the one before it is the
    // only earlier range that can reach the new one. With [0, 10) and [20, 30) held, adding [10,
    // 20) steps back to the first, absorbs both and leaves [0, 30).
    auto next = m_ranges.upper_bound(start);
    if (next != m_ranges.begin() && std::prev(next)->second >= start) {
        --next;
    }
    while (next != m_ranges.end() && next->first <= end) {
        start = std::min(start, next->first);
        end = std::max(end, next->second);
        m_total -= next->second - next->first;
        next = m_ranges.erase(next);
    }
    m_ranges.emplace(start, end);
    m_total += end - start;
}

// Cuts the interval out of each range it overlaps and puts back what sticks out on either side.
// Removing [20, 30) from [0, 100) leaves [0, 20) and [30, 100), and the total falls from 100 to
// 90.
void RangeSet::Remove(std::uint64_t start, std::uint64_t end)
{
    auto next = m_ranges.upper_bound(start);
    if (next != m_ranges.begin()) {
        --next;
    }
    while (next != m_ranges.end() && next->first < end) {
        const std::uint64_t low = next->first, high = next->second;
        // Only the range stepped back to can end before the interval begins.
        if (high <= start) {
            ++next;
            continue;
        }
        m_total -= high - low;
        next = m_ranges.erase(next);
        if (low < start) {
            m_ranges.emplace(low, start);
            m_total += start - low;
        }
        if (high > end) {
            m_ranges.emplace(end, high);
            m_total += high - end;
        }
    }
}

void AddMemoryStreams(DumpBuffer& dump, std::uint32_t dumpType, const std::vector<Mapping>& mappings,
                      const std::vector<ModuleRange>& modules, const std::vector<StackMemory>& stacks)
{
    // Full memory replaces the other choices, and no separate stack entries are written.
    if ((dumpType & kWithFullMemory) != 0) {
        AddMemory64List(dump, mappings);
        return;
    }
    RangeSet ranges;
    AddMappings(ranges, dumpType, mappings, modules);
    if ((dumpType & kWithIndirectlyReferencedMemory) != 0) {
        AddIndirect(ranges, mappings, stacks);
    }
    // Must follow all additions, or a later one would bring the stacks back. Their bytes are
    // already in the dump and would otherwise be stored and listed twice.
    for (const StackMemory& stack : stacks) {
        ranges.Remove(stack.start, stack.start + stack.bytes->size());
    }
    AddMemoryList(dump, ranges, stacks);
}

void AddMemoryInfoList(DumpBuffer& dump, const std::vector<Mapping>& mappings, const std::vector<ModuleRange>& modules)
{
    dump.Align(8);
    // The header gives its own size, 16, and the entry size, 48; both must match what is appended
    // here and in the loop.
    const std::uint32_t rva = dump.Append(std::uint32_t(16));
    dump.Append(std::uint32_t(48));
    dump.Append(static_cast<std::uint64_t>(mappings.size()));
    for (const Mapping& mapping : mappings) {
        const std::uint32_t protect = Protection(mapping);
        // The module test comes first, so an anonymous mapping inside a module's range is still
        // given the module's type.
        const std::uint32_t type = InModule(modules, mapping) ? 0x1000000 : mapping.Anonymous() ? 0x20000 : 0x40000;
        dump.Append(mapping.start);
        // The start is written twice because each mapping is treated as an allocation of its own.
        dump.Append(mapping.start);
        const std::uint32_t allocation[2] = {protect, 0};
        dump.Append(allocation);
        dump.Append(mapping.end - mapping.start);
        const std::uint32_t rest[4] = {0x1000, protect, type, 0};
        dump.Append(rest);
    }
    dump.AddStream(kMemoryInfoListStream, {dump.Size() - rva, rva});
}

} // namespace DebugHelp
} // namespace Qor
