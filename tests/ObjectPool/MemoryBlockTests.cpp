// MemoryBlockTests.cpp - empty blocks, shared copies, alignment and refused sizes of MemoryBlock.
#include "Infrastructure/QorCore/MemoryBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace Qor::Core;

namespace {

// Checks that a MemoryBlock is a handle to shared memory: copies point at the same bytes, and the
// bytes stay valid until the last handle lets go. The tests compare GetBlock addresses to prove
// sharing, then write through the surviving handle after the other was destroyed, released or
// reassigned. Size 0 gives an empty handle with a null pointer, while a size too large to allocate
// raises an exception. The last test copies one block from many threads at once. This helper tells
// whether an address suits the most strictly aligned standard type.
bool Aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t) == 0; }

} // namespace

TEST(MemoryBlock, ZeroSizeIsEmpty)
{
    MemoryBlock block(0);
    EXPECT_TRUE(block.IsNULL());
    EXPECT_EQ(block.Size(), 0U);
    EXPECT_EQ(block.GetBlock(), nullptr);
    const MemoryBlock copy(block);
    EXPECT_TRUE(copy.IsNULL());
    // Releasing an already empty block is allowed and leaves it empty.
    block.Release();
    EXPECT_TRUE(block.IsNULL());
}

TEST(MemoryBlock, CopySharesMemoryThatOutlivesTheOriginal)
{
    // Held by a unique_ptr so that the original can be destroyed in the middle of the test while
    // the copy lives on.
    auto original = std::make_unique<MemoryBlock>(64);
    MemoryBlock copy(*original);
    ASSERT_EQ(copy.GetBlock(), original->GetBlock());
    EXPECT_EQ(copy.Size(), 64U);
    // Index 63 is the last of the 64 bytes. It is written through one handle and read back through
    // the other after the first is gone.
    static_cast<char*>(original->GetBlock())[63] = 'q';
    original.reset();
    EXPECT_EQ(static_cast<char*>(copy.GetBlock())[63], 'q');
    std::memset(copy.GetBlock(), 0, copy.Size());
}

TEST(MemoryBlock, ReleaseEmptiesOnlyThatCopy)
{
    MemoryBlock block(16);
    MemoryBlock copy(block);
    void* const memory = block.GetBlock();
    block.Release();
    EXPECT_TRUE(block.IsNULL());
    EXPECT_EQ(block.Size(), 0U);
    EXPECT_EQ(copy.GetBlock(), memory);
    std::memset(copy.GetBlock(), 1, copy.Size());
}

// Self-assignment must not drop the memory before taking it again: address and size stay as they
// were. Assigning b makes a share its 32 bytes, and assigning an empty block afterwards detaches a
// alone, leaving b filled.
TEST(MemoryBlock, AssignmentSharesTheOtherAndSelfAssignmentKeeps)
{
    MemoryBlock a(8);
    const MemoryBlock b(32);
    void* const memory = a.GetBlock();
    MemoryBlock& self = a;
    a = self;
    EXPECT_EQ(a.GetBlock(), memory);
    EXPECT_EQ(a.Size(), 8U);
    a = b;
    EXPECT_EQ(a.GetBlock(), b.GetBlock());
    EXPECT_EQ(a.Size(), 32U);
    a = MemoryBlock();
    EXPECT_TRUE(a.IsNULL());
    EXPECT_FALSE(b.IsNULL());
}

TEST(MemoryBlock, MemoryIsAlignedForAnyObject)
{
    // Sizes such as 3, 17 and 4097 are no multiple of the alignment, so the address must be
    // aligned whatever the size, and Size must report the requested number without rounding.
    for (std::size_t size : {1U, 3U, 8U, 17U, 1024U, 4097U}) {
        const MemoryBlock block(size);
        EXPECT_TRUE(Aligned(block.GetBlock())) << size;
        EXPECT_EQ(block.Size(), size);
    }
}

// The message gives the requested size plus 16. For the largest 64-bit value that is
// 18446744073709551615 + 16 = 18446744073709551631, and for max - 15 it is exactly 2 to the power
// of 64. Neither sum fits in std::size_t, so a wrapped addition would ask for a tiny block instead
// of failing. The expected texts assume a 64-bit std::size_t.
TEST(MemoryBlock, SizeWithoutRoomForTheHeaderRaisesAllocationFailed)
{
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    struct Case {
        std::size_t size;
        const char* message;
    };
    const Case cases[] = {
        {max, "Attempt to allocate 18446744073709551631 byte memory block failed"},
        {max - 15, "Attempt to allocate 18446744073709551616 byte memory block failed"},
    };
    for (const Case& c : cases) {
        try {
            MemoryBlock block(c.size);
            ADD_FAILURE() << "no error for " << c.size;
        } catch (const OSError& error) {
            // The handler catches the base class OSError; the cast then shows that the object
            // thrown really is an AllocationFailed.
            EXPECT_NE(dynamic_cast<const AllocationFailed*>(&error), nullptr);
            EXPECT_STREQ(error.what(), c.message);
            EXPECT_EQ(error.GetData(AlertInfo::sLOG_NAME), "Qor.Core.MemoryBlock");
        }
    }
}

// Eight threads each make and drop two more handles per round, 10000 times. The shared count must
// survive this: one lost step could free the memory while block still uses it. The bytes are read
// after all threads have been joined.
TEST(MemoryBlock, CopiesMadeAndDroppedOnManyThreadsKeepTheMemory)
{
    MemoryBlock block(256);
    std::memset(block.GetBlock(), 7, block.Size());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&block] {
            for (int i = 0; i < 10000; ++i) {
                MemoryBlock copy(block);
                MemoryBlock other;
                other = copy;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(block.GetBlock());
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[255], 7);
}
