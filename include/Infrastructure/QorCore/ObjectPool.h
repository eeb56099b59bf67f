// ObjectPool.h - the base of pools of equal-sized objects carved from memory blocks.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/MemoryBlock.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace Qor {
namespace Core {

// Hands out slots of one object size, first in, first out, and grows by one memory block of
// `objects per block` slots whenever it runs dry; its memory only grows while it lives. A derived
// pool constructs objects in the slots it gets from AllocateObjectMemory and gives them back
// through Deallocate, which ends each object's life through DestroyObject.
//
// Slot i of a block starts i x object size bytes after the block's memory, which is aligned to
// alignof(std::max_align_t); the size is not rounded up, so a client passes a size that is a
// multiple of its objects' alignment.
//
// The destructor is not virtual: a derived pool must never be deleted through an ObjectPoolBase
// pointer. Objects still handed out at destruction are not destroyed; their memory goes with the
// pool.
//
// Thread safety: AllocateObjectMemory, growth and the list part of Deallocate are serialised under
// the pool's Mutex; DestroyObject runs outside it.
class QORCORE_API ObjectPoolBase {
public:
    // Allocates the first block. An object size of 0 raises InvalidParameter "p_ObjectSize" = "0"
    // under "Qor.Core.ObjectPool"; fewer than 50 objects per block are taken as 50. A block that
    // cannot be had (or whose size does not fit in size_t) raises AllocationFailed.
    ObjectPoolBase(std::size_t objectSize, std::uint32_t objectsPerBlock);
    ~ObjectPoolBase();
    ObjectPoolBase(const ObjectPoolBase&) = delete;
    ObjectPoolBase& operator=(const ObjectPoolBase&) = delete;

    // The memory for one object: the oldest free slot, after growing the pool when none is free.
    // AllocationFailed from the growth leaves the pool as it was.
    void* AllocateObjectMemory();

protected:
    // Ends the object's life through DestroyObject, then puts its slot at the back of the free
    // list. `object` must come from this pool's AllocateObjectMemory and be given back once.
    void Deallocate(void* object);
    // Ends the life of the object in this memory; the slot is reused afterwards.
    virtual void DestroyObject(void* object) = 0;

private:
    void AddMemoryBlock() QOR_REQUIRES(m_lock);

    std::vector<MemoryBlock> m_blocks QOR_GUARDED_BY(m_lock);
    Mutex m_lock;
    std::deque<void*> m_freeSlots QOR_GUARDED_BY(m_lock);
    std::size_t m_objectSize;
    std::uint32_t m_objectsPerBlock;
};

} // namespace Core
} // namespace Qor
