// ReadersWriterThreadsTests.cpp - the readers-writer mutex across threads and lifetimes: locks of
// many mutexes at once, a mutex built where another was, a stress run, and scope locks left by a
// cancelled thread.
#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/Watchdog.h"
#include "Threads/ReadersWriterProbe.h"
#include "TestSupport/UnwoundFrames.h"
#include "Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <pthread.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Qor::Core;
using TestSupport::BecomesTrue;
using TestSupport::DebugCapture;
using TestSupport::FinishWithin;
using ThreadsTest::Worker;

// Checks that lock counts stay bound to one mutex and one thread when storage is reused, when many
// mutexes or threads are in play and when a thread is cancelled. The stress runs share atomic
// counters: code inside a lock announces itself, looks for company it must not have and adds to a
// violations count, which is read after the threads are joined. Each test also has another thread
// try for the write lock, which succeeds only if no other thread's read or write is still counted.
TEST(ReadersWriterMutexReuseTest, AMutexBuiltWhereAnotherWasInheritsNoCounts)
{
    // Raw aligned storage puts both mutexes at the same address. Placement new also means that
    // each destructor has to be called by hand.
    alignas(ReadersWriterMutex) unsigned char storage[sizeof(ReadersWriterMutex)];
    ReadersWriterMutex* first = new (storage) ReadersWriterMutex;
    first->WaitReaderLock();
    first->WaitWriterLock();
    // Destroyed on purpose with a read and a write still held, so that there are counts which
    // could be left behind.
    first->~ReadersWriterMutex();
    ReadersWriterMutex* second = new (storage) ReadersWriterMutex;
    {
        const DebugCapture capture;
        // This thread never locked the second mutex. If a count from the first had survived under
        // the same address, the unlock would find it and report nothing.
        second->ReaderUnlock();
        EXPECT_TRUE(capture.ReportedAssertion("it != m_readers.end()"));
    }
    Worker other;
    // One read is taken and one given back below. A leftover count would keep the other thread out
    // even after that.
    ASSERT_TRUE(second->TryWaitReaderLock());
    EXPECT_FALSE(other.Run([&] { return second->TryWaitWriterLock(); })) << "this thread's read counts";
    second->ReaderUnlock();
    EXPECT_TRUE(other.Run([&] { return second->TryWaitWriterLock() && (second->WriterUnlock(), true); }));
    second->~ReadersWriterMutex();
}

TEST(ReadersWriterMutexReuseTest, AThreadHoldsLocksOfMoreMutexesThanItsTableHolds)
{
    std::vector<std::unique_ptr<ReadersWriterMutex>> mutexes;
    for (int i = 0; i < 20; ++i) {
        mutexes.emplace_back(new ReadersWriterMutex);
        // Two reads each, so that a count has to be kept for each mutex and not just the fact that
        // it is held.
        mutexes.back()->WaitReaderLock();
        mutexes.back()->WaitReaderLock();
    }
    Worker other;
    // Goes from the oldest lock to the newest. For each mutex the first unlock leaves one read,
    // which still refuses the writer, and the second leaves none.
    for (auto& mutex : mutexes) {
        EXPECT_FALSE(other.Run([&] { return mutex->TryWaitWriterLock(); }));
        mutex->ReaderUnlock();
        EXPECT_FALSE(other.Run([&] { return mutex->TryWaitWriterLock(); }));
        mutex->ReaderUnlock();
        // The unlock runs only if the try was granted, and the comma keeps the result true. A
        // refusal comes out as false with nothing to undo.
        EXPECT_TRUE(other.Run([&] { return mutex->TryWaitWriterLock() && (mutex->WriterUnlock(), true); }));
    }
}

TEST(ReadersWriterMutexStressTest, NoWriterRunsBesideAnotherThreadsActiveReader)
{
    ReadersWriterMutex mutex;
    std::atomic<int> activeReaders{0}; // hold read locks and have not begun an upgrade
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};
    // Deliberately not atomic: the mutex under test is its only protection.
    long long data = 0;
    // fetch_add returns the value from before, so anything but zero means that another writer is
    // inside. A thread that upgrades must have lowered activeReaders for itself first, or it would
    // count itself as a violation.
    auto write = [&] {
        if (writers.fetch_add(1) != 0 || activeReaders.load() != 0) {
            ++violations;
        }
        ++data;
        writers.fetch_sub(1);
    };
    // Leaves activeReaders raised on return. The caller lowers it while it still holds the lock,
    // either before unlocking or when an upgrade begins.
    auto read = [&] {
        activeReaders.fetch_add(1);
        if (writers.load() != 0) {
            ++violations;
        }
        // The volatile copy keeps the read of the shared value from being dropped as unused.
        volatile long long seen = data;
        (void)seen;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Each thread gets a seed of its own, so the threads follow different but repeatable
            // sequences of choices.
            std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1u);
            for (int i = 0; i < 400; ++i) {
                // Of ten values, 0 to 4 read, 5 and 6 write, 7 tries a timed read, 8 upgrades and
                // waits as long as it takes, and 9 upgrades with a time limit.
                const unsigned kind = random() % 10;
                if (kind < 5) {
                    const ReaderLock lock(mutex);
                    read();
                    activeReaders.fetch_sub(1);
                } else if (kind < 7) {
                    const WriterLock lock(mutex);
                    write();
                } else if (kind < 8) {
                    // The limit is 0, 1 or 2 milliseconds, so that both grants and timeouts can
                    // occur. Only a grant is followed by an unlock.
                    if (mutex.TimedWaitReaderLock(Elapse(static_cast<int>(random() % 3), Elapse::Milliseconds))) {
                        read();
                        activeReaders.fetch_sub(1);
                        mutex.ReaderUnlock();
                    }
                } else {
                    ReaderLock reader(mutex);
                    read();
                    // From here another upgrader may write although this thread still has its read
                    // lock, so counting it as active would report a violation that is none.
                    activeReaders.fetch_sub(1); // the upgrade begins
                    if (kind == 8) {
                        const WriterLock writer(mutex);
                        write();
                    } else if (mutex.TimedWaitWriterLock(Elapse(static_cast<int>(random() % 3), Elapse::Milliseconds))) {
                        write();
                        mutex.WriterUnlock();
                    } else {
                        reader.Release(); // gives back its reads before it touches the data again
                    }
                }
            }
        });
    }
    // A lost wake-up would leave a join hanging, so the joins run under a limit of two minutes.
    FinishWithin([&] {
        for (std::thread& thread : threads) {
            thread.join();
        }
    }, "the stress threads", std::chrono::seconds(120));
    EXPECT_EQ(0, violations.load());
    EXPECT_EQ(0, WaitingThreads(mutex).readers + WaitingThreads(mutex).writers);
    Worker other;
    EXPECT_TRUE(other.Run([&] { return mutex.TryWaitWriterLock() && (mutex.WriterUnlock(), true); }));
}

// More threads than reader slots, so that threads share slots, mixing every kind of lock: nested
// reads, a writer's reads, try and timed waits of both kinds, and upgrades that wait or time out.
TEST(ReadersWriterMutexStressTest, ReadersSharingSlotsNeverMeetAWriterAndLeaveNothingCounted)
{
    ReadersWriterMutex mutex;
    std::atomic<int> activeReaders{0};
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};
    auto write = [&] {
        if (writers.fetch_add(1) != 0 || activeReaders.load() != 0) {
            ++violations;
        }
        writers.fetch_sub(1);
    };
    // Unlike its counterpart in the test above, this one lowers the count before it returns, so
    // callers may start an upgrade straight after it.
    auto read = [&] {
        activeReaders.fetch_add(1);
        if (writers.load() != 0) {
            ++violations;
        }
        activeReaders.fetch_sub(1);
    };
    auto shortWait = [](std::mt19937& random) { return Elapse(static_cast<int>(random() % 3), Elapse::Milliseconds); };
    std::vector<std::thread> threads;
    // 20 threads with 300 rounds each make 6000 rounds on the one mutex.
    for (int t = 0; t < 20; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) * 104729u + 3u);
            for (int i = 0; i < 300; ++i) {
                // Values 0 to 5 each have a case, while 6 and 7 both fall to the default, so about
                // a quarter of the rounds are upgrades.
                switch (random() % 8) {
                case 0: {
                    const ReaderLock outer(mutex);
                    read();
                    const ReaderLock inner(mutex);
                    read();
                    break;
                }
                case 1: {
                    const WriterLock writer(mutex);
                    write();
                    const ReaderLock reader(mutex); // the writer reads freely
                    // Runs with a read held by the same thread, which must not have weakened its
                    // hold on the write lock. Leaving the scope gives the read back before the
                    // write.
                    write();
                    break;
                }
                case 2:
                    if (mutex.TryWaitReaderLock()) {
                        read();
                        mutex.ReaderUnlock();
                    }
                    break;
                case 3:
                    if (mutex.TryWaitWriterLock()) {
                        write();
                        mutex.WriterUnlock();
                    }
                    break;
                case 4:
                    if (mutex.TimedWaitReaderLock(shortWait(random))) {
                        read();
                        mutex.ReaderUnlock();
                    }
                    break;
                case 5:
                    if (mutex.TimedWaitWriterLock(shortWait(random))) {
                        write();
                        mutex.WriterUnlock();
                    }
                    break;
                default: {
                    const ReaderLock reader(mutex);
                    read();
                    if (random() % 2 == 0) {
                        const WriterLock writer(mutex); // an upgrade that waits
                        write();
                    } else if (mutex.TryWaitWriterLock() || mutex.TimedWaitWriterLock(shortWait(random))) {
                        write();
                        mutex.WriterUnlock();
                    }
                    break;
                }
                }
            }
        });
    }
    FinishWithin([&] {
        for (std::thread& thread : threads) {
            thread.join();
        }
    }, "the stress threads", std::chrono::seconds(120));
    EXPECT_EQ(0, violations.load());
    // Taken after the joins, when no thread is left to change the counts.
    const ReadersWriterWaiting waiting = WaitingThreads(mutex);
    EXPECT_EQ(0, waiting.readers);
    EXPECT_EQ(0, waiting.writers);
    Worker other;
    EXPECT_TRUE(other.Run([&] { return mutex.TryWaitWriterLock() && (mutex.WriterUnlock(), true); }))
        << "a read or write is still counted";
}

namespace {

// A trace that reaches a cancellation point whenever a lock is given back.
void TraceWithCancellationPoint(const ReadersWriterMutex::Writer&, const ReadersWriterMutex::Readers&, int, int,
                                const char* code, const char*)
{
    if (std::string(code) == "RL-" || std::string(code) == "WL-") {
        // With a cancellation pending, the thread would be unwound at this point, in the middle of
        // an unlock, unless the unlock holds cancellation off.
        pthread_testcancel();
    }
}

// Shared by the test and the thread it starts. The thread sets holding and released, the test sets
// leave, and they are atomic because each side polls or reads what the other writes.
struct ScopeHolder {
    ReadersWriterMutex* mutex;
    bool writer;
    std::atomic<bool> holding{false};
    std::atomic<bool> leave{false};
    // Set only after the scope with the lock has been left, so it stays false if the thread is
    // unwound during the unlock.
    std::atomic<bool> released{false};
};

void* HoldThenLeave(void* argument)
{
    const TestSupport::ClearsUnwoundFrames clears;
    ScopeHolder& holder = *static_cast<ScopeHolder*>(argument);
    {
        // Which lock to hold is known only at run time, so one pointer is filled and the other
        // stays null. The end of the block destroys the lock and thereby runs the unlock.
        std::unique_ptr<ReaderLock> reader(holder.writer ? nullptr : new ReaderLock(*holder.mutex));
        std::unique_ptr<WriterLock> writer(holder.writer ? new WriterLock(*holder.mutex) : nullptr);
        holder.holding = true;
        // Spins without calling anything that is a cancellation point, so a request made meanwhile
        // stays pending until the unlock.
        while (!holder.leave) {
        }
    }
    holder.released = true;
    // The place where the pending cancellation is meant to act, once the lock is gone and released
    // is set.
    pthread_testcancel();
    return nullptr;
}

} // namespace

TEST(ReadersWriterScopeLockTest, ATracedUnlockRunsToItsEndOnACancelledThread)
{
    for (const bool writer : {false, true}) {
        ReadersWriterMutex mutex(&TraceWithCancellationPoint);
        ScopeHolder holder{&mutex, writer};
        pthread_t thread;
        ASSERT_EQ(0, pthread_create(&thread, nullptr, &HoldThenLeave, &holder));
        // Cancelling before the lock is held would test the wait for it instead of the unlock.
        ASSERT_TRUE(BecomesTrue([&] { return holder.holding.load(); }));
        ASSERT_EQ(0, pthread_cancel(thread)); // pending until a cancellation point
        // Comes after the cancel so that the request is already pending when the unlock runs. The
        // other way round, the unlock could be over before the request arrived.
        holder.leave = true;
        void* result = nullptr;
        ASSERT_EQ(0, pthread_join(thread, &result));
        // Shows that the cancellation was put off and not lost.
        EXPECT_EQ(PTHREAD_CANCELED, result) << writer;
        EXPECT_TRUE(holder.released) << writer << ": the cancellation acted inside the unlock";
        Worker other;
        EXPECT_TRUE(other.Run([&] { return mutex.TryWaitWriterLock() && (mutex.WriterUnlock(), true); })) << writer;
    }
}
