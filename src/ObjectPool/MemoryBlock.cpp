// MemoryBlock.cpp - shared raw buffers with their count in the allocation's header.
#include "Infrastructure/QorCore/MemoryBlock.h"

#include "Infrastructure/QorCore/CodeContext.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdlib>
#include <limits>
#include <new>

namespace Qor {
namespace Core {

namespace {

using Count = std::atomic<std::int32_t>;

static_assert(sizeof(Count) <= MemoryBlock::HEADER_SIZE && alignof(Count) <= MemoryBlock::HEADER_SIZE,
              "the count fits the header");

// Raises AllocationFailed for `size` usable bytes; the byte count of an allocation too large for
// size_t is still written exactly.
void RaiseAllocationFailed(std::size_t size)
{
    const boost::multiprecision::uint128_t total = boost::multiprecision::uint128_t(size) + MemoryBlock::HEADER_SIZE;
    AllocationFailed(total.str() + " byte memory block").RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.MemoryBlock", false);
}

} // namespace

MemoryBlock::MemoryBlock(std::size_t size) : m_allocation(nullptr), m_block(nullptr), m_count(nullptr), m_size(0)
{
    if (size == 0) {
        return;
    }
    if (size <= std::numeric_limits<std::size_t>::max() - HEADER_SIZE) {
        m_allocation = std::malloc(size + HEADER_SIZE);
    }
    if (m_allocation == nullptr) {
        // The raise returns only while the library exits or unloads: the block then stays empty.
        RaiseAllocationFailed(size);
        return;
    }
    m_count = new (m_allocation) Count(1);
    m_block = static_cast<unsigned char*>(m_allocation) + HEADER_SIZE;
    m_size = size;
}

MemoryBlock::MemoryBlock(const MemoryBlock& other) : m_allocation(nullptr), m_block(nullptr), m_count(nullptr), m_size(0)
{
    Share(other);
}

MemoryBlock& MemoryBlock::operator=(const MemoryBlock& other)
{
    if (this != &other) {
        Release();
        Share(other);
    }
    return *this;
}

MemoryBlock::~MemoryBlock() { Release(); }

void MemoryBlock::Release()
{
    if (m_count != nullptr && m_count->fetch_sub(1) - 1 <= 0 && m_allocation != nullptr) {
        m_count->~Count();
        std::free(m_allocation);
    }
    m_allocation = nullptr;
    m_block = nullptr;
    m_count = nullptr;
    m_size = 0;
}

void MemoryBlock::Share(const MemoryBlock& other)
{
    if (other.m_count != nullptr) {
        other.m_count->fetch_add(1);
    }
    m_allocation = other.m_allocation;
    m_block = other.m_block;
    m_count = other.m_count;
    m_size = other.m_size;
}

} // namespace Core
} // namespace Qor
