// ObjectPoolTests.cpp - slot hand-out, growth, FIFO reuse, alignment and errors of ObjectPoolBase.
#include "Infrastructure/QorCore/ObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace Qor::Core;

namespace {

// A pool that records the objects it is asked to destroy; a hook may run inside DestroyObject.
// Stack objects only: the pool base has no virtual destructor.
class RecordingPool : public ObjectPoolBase {
public:
    RecordingPool(std::size_t objectSize, std::uint32_t objectsPerBlock) : ObjectPoolBase(objectSize, objectsPerBlock) {}
    using ObjectPoolBase::Deallocate;

    // Objects in the order in which they were passed to DestroyObject. Access is locked there
    // because one test gives slots back from several threads.
    std::vector<void*> destroyed;
    std::function<void()> onDestroy;

protected:
    // Called by way of Deallocate. The slots hold raw bytes in these tests, so recording the
    // address is all the destruction there is.
    void DestroyObject(void* object) override
    {
        {
            // The inner block ends this lock before the hook runs, so a hook that leads to another
            // DestroyObject call does not block on m_recording.
            std::lock_guard<std::mutex> guard(m_recording);
            destroyed.push_back(object);
        }
        if (onDestroy) {
            onDestroy();
        }
    }

private:
    std::mutex m_recording;
};

// Returns the slots in the order the pool handed them out, which the tests on reuse order depend
// on. The caller decides whether to give them back.
std::vector<void*> AllocateMany(ObjectPoolBase& pool, int count)
{
    std::vector<void*> slots;
    for (int i = 0; i < count; ++i) {
        slots.push_back(pool.AllocateObjectMemory());
    }
    return slots;
}

char* Bytes(void* p) { return static_cast<char*>(p); }

} // namespace

// Asking for 10 objects per block still gives 50 slots in one piece: slot i lies at first + 8 * i,
// and the block spans 50 * 8 = 400 bytes. The 51st request must succeed by growing.
TEST(ObjectPool, FewerThanFiftyObjectsPerBlockGiveFiftySlotsThenGrowth)
{
    RecordingPool pool(8, 10);
    const std::vector<void*> slots = AllocateMany(pool, 51);
    char* const first = Bytes(slots[0]);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Bytes(slots[i]), first + 8 * i) << i;
        std::memset(slots[i], i, 8);
    }
    // The 51st slot lies outside the first block's 400 bytes: a second block was added.
    char* const extra = Bytes(slots[50]);
    EXPECT_TRUE(extra < first || extra >= first + 400);
    std::memset(extra, 0, 8);
}

// Slots are packed without padding, so with size 3 the second slot starts 3 bytes after the first.
// The pool therefore does not round object sizes up for alignment.
TEST(ObjectPool, SuccessiveAllocationsAreOneObjectSizeApart)
{
    for (std::size_t size : {1U, 3U, 8U, 24U, 100U}) {
        RecordingPool pool(size, 50);
        char* const a = Bytes(pool.AllocateObjectMemory());
        char* const b = Bytes(pool.AllocateObjectMemory());
        EXPECT_EQ(b - a, static_cast<std::ptrdiff_t>(size)) << size;
    }
}

// Slots 0 and 1 are taken and given back in the order 1, 0. The next 50 requests first yield the
// untouched slots 2 to 49, hence 8 * (i + 2), and then 1 and 0: free slots form a queue, not a
// stack.
TEST(ObjectPool, GivenBackSlotComesAfterAllSlotsFreeBeforeIt)
{
    RecordingPool pool(8, 50);
    void* const a0 = pool.AllocateObjectMemory();
    void* const a1 = pool.AllocateObjectMemory();
    pool.Deallocate(a1);
    pool.Deallocate(a0);
    const std::vector<void*> next = AllocateMany(pool, 50);
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(Bytes(next[i]), Bytes(a0) + 8 * (i + 2)) << i;
    }
    EXPECT_EQ(next[48], a1);
    EXPECT_EQ(next[49], a0);
}

TEST(ObjectPool, DeallocateDestroysTheObjectBeforeReuse)
{
    RecordingPool pool(16, 50);
    // All 50 slots are taken so that the one given back is the only free one. Otherwise the queue
    // would hand out another slot first.
    const std::vector<void*> slots = AllocateMany(pool, 50);
    pool.Deallocate(slots[7]);
    ASSERT_EQ(pool.destroyed, std::vector<void*>{slots[7]});
    EXPECT_EQ(pool.AllocateObjectMemory(), slots[7]);
}

// The hook waits for a second thread that allocates from the same pool. If the pool kept its lock
// while calling DestroyObject, that thread could not proceed and get() would wait forever, so a
// failure here shows as a hang. The slot being destroyed must not be handed out meanwhile.
TEST(ObjectPool, DestroyObjectRunsOutsideThePoolLock)
{
    RecordingPool pool(8, 50);
    void* const object = pool.AllocateObjectMemory();
    void* fromOtherThread = nullptr;
    pool.onDestroy = [&] {
        fromOtherThread = std::async(std::launch::async, [&pool] { return pool.AllocateObjectMemory(); }).get();
    };
    pool.Deallocate(object);
    EXPECT_NE(fromOtherThread, nullptr);
    EXPECT_NE(fromOtherThread, object);
}

TEST(ObjectPool, ReleasedSlotsAcrossBlocksAreReusedWithoutGrowth)
{
    RecordingPool pool(32, 50);
    // Three full blocks, so no slot stays free before the slots are given back.
    const std::vector<void*> first = AllocateMany(pool, 150);
    for (void* slot : first) {
        std::memset(slot, 0x5a, 32);
    }
    for (void* slot : first) {
        pool.Deallocate(slot);
    }
    // The set removes duplicates, so equal sizes prove that the 150 slots are distinct.
    EXPECT_EQ(std::set<void*>(first.begin(), first.end()).size(), first.size());
    // Equality holds for order as well as content: the slots return in the order they were given
    // back, across all three blocks, and no new block is used.
    EXPECT_EQ(AllocateMany(pool, 150), first);
    EXPECT_EQ(pool.destroyed, first);
}

// 101 slots fill two blocks of 50 and begin a third, so the start of a later block is checked too.
// Since slots are packed, this works only for object sizes that are multiples of the alignment, as
// these are where it is 16 or less.
TEST(ObjectPool, SlotsOfAlignedSizesAreAlignedInEveryBlock)
{
    for (std::size_t size : {16U, 48U, 64U}) {
        RecordingPool pool(size, 50);
        for (void* slot : AllocateMany(pool, 101)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot) % alignof(std::max_align_t), 0U) << size;
        }
    }
}

TEST(ObjectPool, ZeroObjectSizeIsRefused)
{
    try {
        // The constructor itself must throw, so the failure line below is reached only if it
        // accepts size 0.
        RecordingPool pool(0, 50);
        ADD_FAILURE() << "no error";
    } catch (const InvalidParameter& error) {
        EXPECT_EQ(error.GetData(InvalidParameter::sNAME), "p_ObjectSize");
        EXPECT_EQ(error.GetData(InvalidParameter::sVALUE), "0");
        EXPECT_STREQ(error.what(), "Invalid Parameter: p_ObjectSize = 0");
        EXPECT_EQ(error.GetData(AlertInfo::sLOG_NAME), "Qor.Core.ObjectPool");
    }
}

// The first block is requested in the constructor. With half = 9223372036854775807, fifty objects
// need 461168601842738790350 bytes, and 16 more give the number in the message. The product does
// not fit in 64 bits, so the overflow has to be noticed rather than wrapped into a small
// allocation.
TEST(ObjectPool, BlockLargerThanTheAddressSpaceRaisesAllocationFailed)
{
    const std::size_t half = std::numeric_limits<std::size_t>::max() / 2;
    try {
        RecordingPool pool(half, 50);
        ADD_FAILURE() << "no error";
    } catch (const AllocationFailed& error) {
        EXPECT_STREQ(error.what(), "Attempt to allocate 461168601842738790366 byte memory block failed");
    }
}

// Each of four threads writes its number into all 30 of its slots before reading any back. A slot
// handed to two threads at once could then show the wrong number. Up to 120 slots can be held
// together, more than one block of 50, so the pool may also grow under contention.
TEST(ObjectPool, ThreadsHoldDistinctSlots)
{
    RecordingPool pool(sizeof(int), 50);
    std::vector<std::thread> threads;
    // Holds char and not bool: std::vector<bool> packs its elements into shared bits, and writing
    // different elements from different threads would be a data race.
    std::vector<char> intact(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, &intact, t] {
            bool ok = true;
            for (int round = 0; round < 20; ++round) {
                std::vector<void*> mine = AllocateMany(pool, 30);
                for (void* slot : mine) {
                    std::memcpy(slot, &t, sizeof t);
                }
                for (void* slot : mine) {
                    int owner = -1;
                    std::memcpy(&owner, slot, sizeof owner);
                    ok = ok && owner == t;
                    // Given back only after the check, since another thread may take and overwrite
                    // the slot at once.
                    pool.Deallocate(slot);
                }
            }
            intact[t] = ok ? 1 : 0;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(intact, std::vector<char>(4, 1));
}
