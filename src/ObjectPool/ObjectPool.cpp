// ObjectPool.cpp - slot hand-out, return and growth of the object pool base.
#include "Infrastructure/QorCore/ObjectPool.h"

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Threads/UnboundedWait.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <limits>

namespace Qor {
namespace Core {

namespace {

constexpr std::uint32_t kMinObjectsPerBlock = 50;

// The bytes of a block of `count` objects; raises AllocationFailed when they do not fit in size_t,
// where the product would wrap and the slots would run past the block.
std::size_t BlockSize(std::size_t objectSize, std::uint32_t count)
{
    const boost::multiprecision::uint128_t bytes = boost::multiprecision::uint128_t(objectSize) * count;
    if (bytes > std::numeric_limits<std::size_t>::max() - MemoryBlock::HEADER_SIZE) {
        AllocationFailed((bytes + MemoryBlock::HEADER_SIZE).str() + " byte memory block")
            .RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.ObjectPool", false);
        return 0;
    }
    return objectSize * count;
}

} // namespace

ObjectPoolBase::ObjectPoolBase(std::size_t objectSize, std::uint32_t objectsPerBlock)
    : m_objectSize(objectSize), m_objectsPerBlock(std::max(objectsPerBlock, kMinObjectsPerBlock))
{
    if (objectSize == 0) {
        InvalidParameter("p_ObjectSize", objectSize).RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.ObjectPool", false);
        return;
    }
    Lock lock(m_lock, UnboundedWait());
    AddMemoryBlock();
}

ObjectPoolBase::~ObjectPoolBase() = default;

void* ObjectPoolBase::AllocateObjectMemory()
{
    Lock lock(m_lock, UnboundedWait());
    if (m_freeSlots.empty()) {
        AddMemoryBlock();
    }
    if (m_freeSlots.empty()) {
        return nullptr; // only when the growth's raise returned during exit or unload
    }
    void* slot = m_freeSlots.front();
    m_freeSlots.pop_front();
    return slot;
}

void ObjectPoolBase::Deallocate(void* object)
{
    DestroyObject(object);
    Lock lock(m_lock, UnboundedWait());
    m_freeSlots.push_back(object);
}

void ObjectPoolBase::AddMemoryBlock()
{
    const MemoryBlock block(BlockSize(m_objectSize, m_objectsPerBlock));
    if (block.IsNULL()) {
        return;
    }
    m_blocks.push_back(block);
    unsigned char* const memory = static_cast<unsigned char*>(block.GetBlock());
    for (std::uint32_t i = 0; i < m_objectsPerBlock; ++i) {
        m_freeSlots.push_back(memory + i * m_objectSize);
    }
}

} // namespace Core
} // namespace Qor
