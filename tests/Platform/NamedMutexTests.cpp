// NamedMutexTests.cpp - the named mutex stand-in: its shared-memory name, ownership by threads,
// abandoned and timed waits, and what it makes of objects it finds under its name.
#include "Platform/NamedMutex.h"
#include "Platform/Posix/NamedMutexSegment.h"

#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

using namespace Qor::Platform;

namespace {

TEST(NamedMutexName, KeepsPortableBytesAndEncodesEveryOther)
{
    // The percent sign is encoded too, as %25, so a name containing "%5C" cannot collide with one
    // containing a backslash. Encoding the slash keeps "../etc" a single name instead of a path.
    const struct {
        std::string kernelName;
        std::string sharedName;
    } cases[] = {
        {"Global\\Test/Backslash/Replacement", "/QorCore.Global%5CTest%2FBackslash%2FReplacement"},
        {"AZaz09._-", "/QorCore.AZaz09._-"},
        {"../etc", "/QorCore...%2Fetc"},
        {"a b%c", "/QorCore.a%20b%25c"},
        {std::string("\xFF\x01", 2) + std::string(1, '\0'), "/QorCore.%FF%01%00"},
        {"", "/QorCore."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamedMutex::SharedMemoryName(c.kernelName), c.sharedName) << c.kernelName;
    }
}

// A kernel-object name of its own per test and process, removed from the system afterwards.
class NamedMutexTest : public ::testing::Test {
protected:
    NamedMutexTest()
        : name("QorCoreTest." + std::to_string(::getpid()) + "." +
               ::testing::UnitTest::GetInstance()->current_test_info()->name()),
          object("/dev/shm" + NamedMutex::SharedMemoryName(name))
    {
    }
    // Runs after a failed assertion as well, so no object stays behind in shared memory.
    ~NamedMutexTest() override { NamedMutex::Remove(name); }

    // The result of one zero wait on another thread, which releases what it took.
    std::uint32_t TryOnOtherThread() const
    {
        // Stays in place if the thread never gets as far as storing a result.
        std::uint32_t result = WAIT_FAILED;
        // Ownership belongs to a thread, so another one is needed: on the owner's thread the wait
        // would succeed as a further level.
        std::thread([&] {
            NamedMutex other(name);
            result = other.Wait(0).result;
            // An abandoned mutex has been taken as well and needs the same release.
            if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
                other.Release();
            }
        }).join();
        return result;
    }

    // Must be declared before object, whose initializer uses it: members are initialized in the
    // order of their declaration.
    const std::string name;
    const std::string object;
};

TEST_F(NamedMutexTest, NamesUpToTheSystemLimitAreAcceptedAndLongerOnesRefused)
{
    // The prefix takes 8 of the 255 characters and leaves 247. The leading slash of the shared
    // name does not count.
    const std::string longest(255 - std::string("QorCore.").size(), 'x');
    NamedMutex accepted(longest);
    EXPECT_TRUE(accepted.IsValid()) << accepted.CreationError();
    // The fixture removes only its own name, so this one is removed here.
    NamedMutex::Remove(longest);

    errno = 0;
    NamedMutex refused(longest + "x");
    EXPECT_FALSE(refused.IsValid());
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(refused.CreationError(), ENAMETOOLONG);
    // A wait on a mutex that could not be created fails at once and repeats the error of the
    // creation.
    const WaitOutcome outcome = refused.Wait(0);
    EXPECT_EQ(outcome.result, WAIT_FAILED);
    EXPECT_EQ(outcome.error, ENAMETOOLONG);
}

TEST_F(NamedMutexTest, ObjectIsPrivateToTheUser)
{
    NamedMutex mutex(name);
    ASSERT_TRUE(mutex.IsValid()) << mutex.CreationError();
    EXPECT_EQ(TestSupport::ModeOf(object), 0600u);
}

TEST_F(NamedMutexTest, OwnerTakesItAgainAndOthersWaitUntilEveryLevelIsReleased)
{
    NamedMutex mutex(name);
    ASSERT_EQ(mutex.Wait(INFINITE).result, WAIT_OBJECT_0);
    ASSERT_EQ(mutex.Wait(0).result, WAIT_OBJECT_0);
    EXPECT_TRUE(mutex.Release());
    // One of two levels is released, so the mutex is still held.
    EXPECT_EQ(TryOnOtherThread(), WAIT_TIMEOUT);
    EXPECT_TRUE(mutex.Release());
    EXPECT_EQ(TryOnOtherThread(), WAIT_OBJECT_0);
    errno = 0;
    // The owner has no level left and the other thread has released its own, so this release comes
    // from a thread that does not own the mutex.
    EXPECT_FALSE(mutex.Release());
    EXPECT_EQ(errno, EPERM);
}

TEST_F(NamedMutexTest, BoundedWaitOnAHeldMutexTimesOutAfterItsTimeOut)
{
    NamedMutex mutex(name);
    ASSERT_EQ(mutex.Wait(INFINITE).result, WAIT_OBJECT_0);
    std::uint32_t result = WAIT_FAILED;
    std::chrono::steady_clock::duration waited{};
    std::thread([&] {
        NamedMutex other(name);
        // Started after the object is set up, so that only the wait is measured.
        const auto start = std::chrono::steady_clock::now();
        result = other.Wait(250).result;
        waited = std::chrono::steady_clock::now() - start;
    }).join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    // Only the lower bound is checked, because a busy machine can wake the thread late.
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_TRUE(mutex.Release());
}

TEST_F(NamedMutexTest, BoundedWaitTakesTheMutexReleasedDuringIt)
{
    NamedMutex mutex(name);
    ASSERT_EQ(mutex.Wait(INFINITE).result, WAIT_OBJECT_0);
    std::uint32_t result = WAIT_FAILED;
    std::thread waiter([&] {
        NamedMutex other(name);
        // Far longer than the release should take, so that a slow machine does not turn the
        // success into a time-out.
        result = other.Wait(120000).result;
        other.Release();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // lets the waiter pass a few slices
    EXPECT_TRUE(mutex.Release());
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
}

TEST_F(NamedMutexTest, OwnerThreadEndingHoldingItLeavesItAbandonedAndHeldOnce)
{
    // The temporary object goes away without a release and then the thread ends, which is what
    // leaves the mutex abandoned.
    std::thread([&] { ASSERT_EQ(NamedMutex(name).Wait(INFINITE).result, WAIT_OBJECT_0); }).join();
    NamedMutex mutex(name);
    EXPECT_EQ(mutex.Wait(0).result, WAIT_ABANDONED);
    EXPECT_EQ(TryOnOtherThread(), WAIT_TIMEOUT);
    // The abandoned wait counts as a single level, so one release is enough. The next thread then
    // gets a normal result and not a second abandoned one.
    EXPECT_TRUE(mutex.Release());
    EXPECT_EQ(TryOnOtherThread(), WAIT_OBJECT_0);
}

TEST_F(NamedMutexTest, AMutexLeftInconsistentByAnotherUserOfItFailsEveryWait)
{
    std::thread([&] { ASSERT_EQ(NamedMutex(name).Wait(INFINITE).result, WAIT_OBJECT_0); }).join();
    NamedMutex mutex(name);
    ASSERT_TRUE(mutex.IsValid());
    // A program of its own that takes the abandoned mutex and releases it without repairing it.
    const int fd = ::open(object.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The mapping stays valid after its descriptor is closed.
    void* const address = ::mmap(nullptr, sizeof(NamedMutexSegment), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(address, MAP_FAILED);
    pthread_mutex_t* const raw = &static_cast<NamedMutexSegment*>(address)->mutex;
    // EOWNERDEAD still means that the lock was acquired, so the unlock that follows is allowed.
    ASSERT_EQ(::pthread_mutex_lock(raw), EOWNERDEAD);
    // Unlocking without pthread_mutex_consistent makes a robust mutex permanently unusable, and
    // later locks report ENOTRECOVERABLE.
    ASSERT_EQ(::pthread_mutex_unlock(raw), 0);

    // Locks before try-locks: a try-lock of glibc on such a mutex leaves it lockable again.
    for (const std::uint32_t milliseconds : {INFINITE, 50u, 0u}) {
        // Reset on each pass, so that the value from the previous wait cannot satisfy the check.
        errno = 0;
        const WaitOutcome outcome = mutex.Wait(milliseconds);
        EXPECT_EQ(outcome.result, WAIT_FAILED) << milliseconds;
        EXPECT_EQ(outcome.error, ENOTRECOVERABLE) << milliseconds;
        EXPECT_EQ(errno, ENOTRECOVERABLE) << milliseconds;
    }
}

TEST_F(NamedMutexTest, AnEmptyObjectLeftByItsCreatorIsExtendedAndSetUp)
{
    // An object of size 0 is what remains when a creator stops between making it and giving it a
    // size.
    TestSupport::WriteFile(object, "");
    NamedMutex mutex(name);
    ASSERT_TRUE(mutex.IsValid()) << mutex.CreationError();
    EXPECT_EQ(mutex.Wait(0).result, WAIT_OBJECT_0);
    EXPECT_TRUE(mutex.Release());
}

TEST_F(NamedMutexTest, AnObjectOfAnotherKindIsRefused)
{
    // Marked ready, but without the magic and size of a named mutex.
    TestSupport::WriteFile(object, std::string(1, '\x01') + std::string(sizeof(NamedMutexSegment) - 1, '\0'));
    errno = 0;
    // The object has the full size of a segment, so the refusal has to come from its contents.
    NamedMutex mutex(name);
    EXPECT_FALSE(mutex.IsValid());
    EXPECT_EQ(mutex.CreationError(), EINVAL);
    EXPECT_EQ(errno, EINVAL);
}

} // namespace
