// MemoryBlock.h - a raw byte buffer whose copies share one allocation, and AllocationFailed.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Export.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Qor {
namespace Core {

// Memory could not be had; "%1%" names what was asked for (a class name, or "<n> byte memory block").
QOR_ERROR_CLASS(AllocationFailed, OSError, AlertInfo::eERROR, "Attempt to allocate %1% failed");

// A buffer of raw bytes. Copies share one allocation through a reference count kept in the
// allocation's header; the last copy to let go frees it. The usable memory is aligned to
// alignof(std::max_align_t), so any object type may be placed at its start.
//
// Thread safety: the shared count changes atomically, so copies of one block may be made and
// dropped on different threads; a single MemoryBlock object is not guarded.
class QORCORE_API MemoryBlock {
public:
    // Size 0 gives an empty block. Otherwise allocates `size` usable bytes from the C heap; when
    // the memory cannot be had (or size plus the header does not fit in size_t) raises
    // AllocationFailed "Attempt to allocate <size + header> byte memory block failed" under
    // "Qor.Core.MemoryBlock", so the constructor throws (while the library exits or unloads the
    // raise returns and the block stays empty).
    explicit MemoryBlock(std::size_t size = 0);
    // Shares the other's allocation (nothing for an empty block).
    MemoryBlock(const MemoryBlock& other);
    // Lets go of this block's allocation, then shares the other's; assignment to itself keeps it.
    MemoryBlock& operator=(const MemoryBlock& other);
    virtual ~MemoryBlock();

    // Lets go of the allocation (freeing it when this was the last copy) and leaves the block empty.
    void Release();

    // The usable memory, null when empty.
    void* GetBlock() const { return m_block; }
    // The usable size as requested, 0 when empty.
    std::size_t Size() const { return m_size; }
    bool IsNULL() const { return m_block == nullptr; }

    // The bytes in front of the usable memory that hold the count.
    static constexpr std::size_t HEADER_SIZE = alignof(std::max_align_t);

private:
    void Share(const MemoryBlock& other);

    void* m_allocation;
    unsigned char* m_block;
    std::atomic<std::int32_t>* m_count;
    std::size_t m_size;
};

} // namespace Core
} // namespace Qor
