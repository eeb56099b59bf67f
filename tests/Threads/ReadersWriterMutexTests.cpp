// ReadersWriterMutexTests.cpp - shared readers, one writer, upgrades, preference and the trace.
#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "Infrastructure/QorCore/Thread.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/Watchdog.h"
#include "Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <pthread.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Qor::Core;
using TestSupport::BecomesTrue;
using TestSupport::DebugCapture;
using TestSupport::FinishWithin;
using ThreadsTest::Worker;

namespace {

// One traced event with the state it was given.
struct Event {
    // The state is copied, because the callback receives references to a mutex that goes on
    // changing after the call.
    std::string code;
    std::uint32_t thread;
    ReadersWriterMutex::Writer writer;
    ReadersWriterMutex::Readers readers;
    int waitingWriters;
    int waitingReaders;
};

// The events of every traced mutex, in order.
class Trace {
public:
    // The callback is a static function without a context argument, so the mutexes traced in a
    // test share one list. Calls may come from several threads at once, hence the guard.
    static void Callback(const ReadersWriterMutex::Writer& writer, const ReadersWriterMutex::Readers& readers,
                         int waitingWriters, int waitingReaders, const char* code, const char*)
    {
        const std::lock_guard<std::mutex> guard(Lock());
        Events().push_back({code, Thread::GetCurrentId(), writer, readers, waitingWriters, waitingReaders});
    }

    static void Clear()
    {
        const std::lock_guard<std::mutex> guard(Lock());
        Events().clear();
    }

    // Returns a copy, so callers can walk through it while other threads go on adding events.
    static std::vector<Event> Taken()
    {
        const std::lock_guard<std::mutex> guard(Lock());
        return Events();
    }

    static std::vector<std::string> Codes()
    {
        std::vector<std::string> codes;
        for (const Event& event : Taken()) {
            codes.push_back(event.code);
        }
        return codes;
    }

    static bool Seen(const std::string& code, std::uint32_t thread)
    {
        for (const Event& event : Taken()) {
            if (event.code == code && event.thread == thread) {
                return true;
            }
        }
        return false;
    }

private:
    static std::vector<Event>& Events()
    {
        static std::vector<Event> events;
        return events;
    }
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
};

class ReadersWriterMutexTest : public ::testing::Test {
protected:
    // Constructing the mutex already traces an event. SetUp runs after the constructor and clears
    // it, so each test starts with an empty trace.
    ReadersWriterMutexTest() : m_mutex(&Trace::Callback) {}
    void SetUp() override { Trace::Clear(); }

    // Asks from the worker thread, since the test's thread might re-enter or upgrade. The lock is
    // given back at once, but the attempt adds events, so a test that looks at the last event has
    // to do so before calling this.
    bool OtherTriesWriter()
    {
        return m_other.Run([this] {
            const bool taken = m_mutex.TryWaitWriterLock();
            if (taken) {
                m_mutex.WriterUnlock();
            }
            return taken;
        });
    }

    void WaitUntilSeen(const std::string& code, std::uint32_t thread)
    {
        // The assertion leaves this helper and not the test that called it.
        ASSERT_TRUE(BecomesTrue([&] { return Trace::Seen(code, thread); })) << code;
    }

    ReadersWriterMutex m_mutex;
    Worker m_other;
};

std::uint32_t IdOf(Worker& worker)
{
    return worker.Run([] { return Thread::GetCurrentId(); });
}

} // namespace

TEST_F(ReadersWriterMutexTest, ReaderLockOnAFreeMutexTracesExactlyStartAndSuccess)
{
    m_mutex.WaitReaderLock();
    const std::vector<Event> events = Trace::Taken();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ("RW>", events[0].code);
    // The start event is taken after the thread counts itself as waiting and before it is entered
    // as a reader. The success event shows the reverse: nobody waiting, and this thread with one
    // read lock.
    EXPECT_EQ(1, events[0].waitingReaders);
    EXPECT_TRUE(events[0].readers.empty());
    EXPECT_EQ("RW+", events[1].code);
    EXPECT_EQ(0, events[1].waitingReaders);
    EXPECT_EQ(0, events[1].waitingWriters);
    EXPECT_EQ((ReadersWriterMutex::Readers{{Thread::GetCurrentId(), 1u}}), events[1].readers);
    EXPECT_EQ(0u, events[1].writer.second);
    m_mutex.ReaderUnlock();
}

TEST_F(ReadersWriterMutexTest, ConstructionAndDestructionAreTraced)
{
    {
        const ReadersWriterMutex traced(&Trace::Callback);
        EXPECT_EQ(std::vector<std::string>{"RWC"}, Trace::Codes());
    }
    EXPECT_EQ((std::vector<std::string>{"RWC", "RWD"}), Trace::Codes());
}

TEST_F(ReadersWriterMutexTest, TwoReadersKeepAThirdThreadFromWriting)
{
    Worker second;
    m_mutex.WaitReaderLock();
    ASSERT_TRUE(second.Run([this] { return m_mutex.TryWaitReaderLock(); }));
    EXPECT_FALSE(OtherTriesWriter());
    m_mutex.ReaderUnlock();
    // One of the two read locks is gone and the other still blocks the writer. That one must be
    // unlocked on the thread of the second worker, because read locks are kept by thread.
    EXPECT_FALSE(OtherTriesWriter());
    second.Run([this] { m_mutex.ReaderUnlock(); });
    EXPECT_TRUE(OtherTriesWriter());
}

TEST_F(ReadersWriterMutexTest, SoleReaderUpgradesAtOnceAndKeepsItsReadLock)
{
    m_mutex.WaitReaderLock();
    // The thread asks to write while it still reads. As it is the sole reader, there is nobody to
    // wait for.
    m_mutex.WaitWriterLock();
    EXPECT_EQ(Thread::GetCurrentId(), Trace::Taken().back().writer.first);
    EXPECT_EQ("WW+", Trace::Codes().back());
    m_mutex.WriterUnlock();
    // The read lock has outlived the write lock, which is why the other thread is still refused
    // until ReaderUnlock.
    EXPECT_EQ(1u, Trace::Taken().back().readers.at(Thread::GetCurrentId()));
    EXPECT_FALSE(OtherTriesWriter());
    m_mutex.ReaderUnlock();
    EXPECT_TRUE(OtherTriesWriter());
}

TEST_F(ReadersWriterMutexTest, WriterReentersForReadingAndWriting)
{
    m_mutex.WaitWriterLock();
    m_mutex.WaitReaderLock();
    m_mutex.WaitWriterLock();
    // The write lock counts its entries and the read lock in between is counted apart. One
    // WriterUnlock therefore leaves 1, and both kinds of lock are still refused to the other
    // thread.
    EXPECT_EQ(2u, Trace::Taken().back().writer.second);
    m_mutex.ReaderUnlock();
    m_mutex.WriterUnlock();
    EXPECT_FALSE(OtherTriesWriter());
    EXPECT_FALSE(m_other.Run([this] { return m_mutex.TryWaitReaderLock(); }));
    m_mutex.WriterUnlock();
    EXPECT_TRUE(OtherTriesWriter());
}

TEST_F(ReadersWriterMutexTest, SingleThreadSequencesOfEveryKindSucceed)
{
    struct Step {
        bool writer;
        int kind; // 0 blocking, 1 try, 2 timed
    };
    const Elapse second(1, Elapse::Seconds);
    auto take = [&](const Step& step) {
        if (step.kind == 0) {
            // The blocking calls have no result to check; coming back at all is the success.
            step.writer ? m_mutex.WaitWriterLock() : m_mutex.WaitReaderLock();
            return true;
        }
        if (step.kind == 1) {
            return step.writer ? m_mutex.TryWaitWriterLock() : m_mutex.TryWaitReaderLock();
        }
        return step.writer ? m_mutex.TimedWaitWriterLock(second) : m_mutex.TimedWaitReaderLock(second);
    };
    for (int kind = 0; kind < 3; ++kind) {
        // Reads alone, writes alone, and the two alternating with either one first. The third
        // sequence includes an upgrade, the fourth reading under one's own write lock.
        const std::vector<std::vector<Step>> sequences = {
            {{false, kind}, {false, kind}, {false, kind}},
            {{true, kind}, {true, kind}, {true, kind}},
            {{false, kind}, {true, kind}, {false, kind}, {true, kind}, {false, kind}, {true, kind}},
            {{true, kind}, {false, kind}, {true, kind}, {false, kind}, {true, kind}, {false, kind}},
        };
        for (const std::vector<Step>& sequence : sequences) {
            for (const Step& step : sequence) {
                ASSERT_TRUE(take(step)) << "kind " << kind;
            }
            // Unlocks in reverse order, so each lock is undone by the matching call.
            for (auto step = sequence.rbegin(); step != sequence.rend(); ++step) {
                step->writer ? m_mutex.WriterUnlock() : m_mutex.ReaderUnlock();
            }
            ASSERT_TRUE(OtherTriesWriter()) << "kind " << kind << " left the mutex held";
        }
    }
}

TEST_F(ReadersWriterMutexTest, WaitingWriterRefusesNewReadersButNotExistingOnes)
{
    Worker writer;
    // Asked before the worker is given the blocking task, because afterwards its thread is busy
    // waiting for the write lock.
    const std::uint32_t writerId = IdOf(writer);
    m_mutex.WaitReaderLock();
    std::future<void> written = writer.Start([this] {
        m_mutex.WaitWriterLock();
        m_mutex.WriterUnlock();
    });
    // The writer must be registered as waiting first; before that, a new reader would still be let
    // in.
    WaitUntilSeen("WW>", writerId);
    const std::uint32_t newcomer = IdOf(m_other);
    // Only a reader holds the mutex, so the refusal comes from the waiting writer alone.
    EXPECT_FALSE(m_other.Run([this] { return m_mutex.TryWaitReaderLock(); }));
    EXPECT_TRUE(Trace::Seen("RLB", newcomer));
    // A thread that already reads must get in again: the writer waits for it, so refusing it would
    // leave both stuck.
    EXPECT_TRUE(m_mutex.TryWaitReaderLock());
    m_mutex.ReaderUnlock();
    // The second unlock pays for the first read lock, and with it the waiting writer can go on.
    m_mutex.ReaderUnlock();
    FinishWithin([&] { written.get(); }, "the writer");
    EXPECT_TRUE(Trace::Seen("RUB", Thread::GetCurrentId()));
}

TEST_F(ReadersWriterMutexTest, TimedWriterLockAgainstAReaderTimesOutAndWakesReaders)
{
    m_other.Run([this] { m_mutex.WaitReaderLock(); });
    // Drops the reader's events, so the first code in the list belongs to the timed call.
    Trace::Clear();
    EXPECT_FALSE(m_mutex.TimedWaitWriterLock(Elapse(100, Elapse::Milliseconds)));
    const std::vector<std::string> codes = Trace::Codes();
    // Guards the step back from the end of the list below.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ("WT>", codes.front());
    // New readers are refused while a writer waits, so a writer that gives up has to wake them;
    // otherwise they could sleep on although nothing blocks them any more.
    EXPECT_EQ((std::vector<std::string>{"WT<", "WBR"}), std::vector<std::string>(codes.end() - 2, codes.end()));
    EXPECT_EQ(0, Trace::Taken().back().waitingWriters);
    m_other.Run([this] { m_mutex.ReaderUnlock(); });
}

TEST_F(ReadersWriterMutexTest, TimedReaderLockAgainstAWriterTimesOut)
{
    m_other.Run([this] { m_mutex.WaitWriterLock(); });
    Trace::Clear();
    EXPECT_FALSE(m_mutex.TimedWaitReaderLock(Elapse(50, Elapse::Milliseconds)));
    EXPECT_EQ("RT>", Trace::Codes().front());
    EXPECT_EQ("RT<", Trace::Codes().back());
    EXPECT_EQ(0, Trace::Taken().back().waitingReaders);
    m_other.Run([this] { m_mutex.WriterUnlock(); });
    // The time-out must leave no trace in the mutex: once the writer is gone, the same call
    // succeeds.
    EXPECT_TRUE(m_mutex.TimedWaitReaderLock(Elapse(50, Elapse::Milliseconds)));
    m_mutex.ReaderUnlock();
}

TEST_F(ReadersWriterMutexTest, UnlocksWithoutALockAreReportedAndChangeNothing)
{
    struct Case {
        const char* assertion;
        std::function<void(ReadersWriterMutex&)> unlock;
    };
    const Case cases[] = {
        {"it != m_readers.end()", [](ReadersWriterMutex& m) { m.ReaderUnlock(); }},
        {"m_writer.second > 0", [](ReadersWriterMutex& m) { m.WriterUnlock(); }},
    };
    for (const Case& c : cases) {
        Trace::Clear();
        const DebugCapture capture;
        c.unlock(m_mutex);
        EXPECT_TRUE(capture.ReportedAssertion(c.assertion)) << capture.Text();
        // The checks come before any change, so a refused unlock does not even reach the trace.
        EXPECT_TRUE(Trace::Taken().empty()) << c.assertion;
    }
    m_other.Run([this] { m_mutex.WaitWriterLock(); });
    {
        const DebugCapture capture;
        // A write lock exists, so the check of the count passes and it is the check of the owner
        // that reports.
        m_mutex.WriterUnlock();
        EXPECT_TRUE(capture.ReportedAssertion("m_writer.first == threadID"));
    }
    EXPECT_FALSE(m_mutex.TryWaitReaderLock()) << "the other thread still writes";
    m_other.Run([this] { m_mutex.WriterUnlock(); });
}

TEST_F(ReadersWriterMutexTest, TwoReadersAskingToWriteBothGetItInTurn)
{
    // Built without a callback, so these rounds add nothing to the trace.
    ReadersWriterMutex mutex;
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> readerLocked{false};
        std::thread task([&] {
            const ReaderLock reader(mutex);
            readerLocked = true;
            const WriterLock writer(mutex);
        });
        {
            ReaderLock reader(mutex);
            // Holds back this thread's request to write until the task has had its read lock. When
            // both then ask while both read, each stands in the other's way, and a mutex that
            // simply waited for the other reader to leave would deadlock.
            while (!readerLocked) {
                std::this_thread::yield();
            }
            const WriterLock writer(mutex);
            // Needed because reader was declared first and would otherwise outlive the write lock.
            reader.Release();
        }
        FinishWithin([&] { task.join(); }, "the other reader of round " + std::to_string(round));
    }
}

TEST_F(ReadersWriterMutexTest, ScopeLocksReleaseOnceAndReportANullMutex)
{
    {
        ReaderLock reader(m_mutex);
        reader.Release();
        EXPECT_TRUE(OtherTriesWriter());
        // Cleared inside the block, so the trace checked afterwards can contain nothing but what
        // the destructor does.
        Trace::Clear();
    }
    EXPECT_TRUE(Trace::Taken().empty()) << "the destructor unlocked again";
    {
        WriterLock writer(m_mutex);
        writer.Reset(m_mutex);
        EXPECT_EQ(1u, Trace::Taken().back().writer.second) << "Reset to the held mutex takes nothing";
    }
    EXPECT_TRUE(OtherTriesWriter());
    const DebugCapture capture;
    {
        const ReaderLock reader(static_cast<const ReadersWriterMutex*>(nullptr));
        const WriterLock writer(static_cast<const ReadersWriterMutex*>(nullptr));
    }
    EXPECT_TRUE(capture.ReportedAssertion("m_rwMutex != 0"));
}

TEST_F(ReadersWriterMutexTest, ReadersNeverSeeAHalfWrittenValue)
{
    ReadersWriterMutex mutex;
    long long first = 0;
    long long second = 0;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Each thread meets this for 60 of its 300 values of i, and adding t shifts the
                // turns so that the threads do not write in step. Six threads make 360 writes, the
                // total checked at the end.
                if ((i + t) % 5 == 0) {
                    const WriterLock writer(mutex);
                    ++first;
                    // Gives other threads a chance to run while the two values differ, so a reader
                    // let in too early would notice.
                    std::this_thread::yield();
                    ++second;
                } else {
                    const ReaderLock reader(mutex);
                    if (first != second) {
                        ++mismatches;
                    }
                }
            }
        });
    }
    FinishWithin([&] {
        for (std::thread& thread : threads) {
            thread.join();
        }
    }, "the readers and writers", std::chrono::seconds(120));
    EXPECT_EQ(0, mismatches);
    // Read without a lock, which is fine because all the threads have been joined.
    EXPECT_EQ(first, second);
    EXPECT_EQ(6 * 300 / 5, first);
}

namespace {

// A plain pthread that waits on the mutex until it is cancelled.
struct CancelledWaiter {
    ReadersWriterMutex* mutex;
    bool readFirst; // takes a read lock of its own before it waits, and never gives it back
    std::function<void(ReadersWriterMutex&)> wait;
    // Zero until the thread is about to wait, so that the test can tell when the id is usable.
    std::atomic<std::uint32_t> threadId{0};
};

void* WaitUntilCancelled(void* argument)
{
    CancelledWaiter& waiter = *static_cast<CancelledWaiter*>(argument);
    if (waiter.readFirst) {
        waiter.mutex->WaitReaderLock();
    }
    // Stored after the optional read lock, so a test that sees the id knows that this lock has
    // been taken.
    waiter.threadId = Thread::GetCurrentId();
    waiter.wait(*waiter.mutex);
    // Reached when the wait ends by itself; the join then yields null and not PTHREAD_CANCELED.
    return nullptr;
}

} // namespace

class CancelledWaiterTest : public ReadersWriterMutexTest {
protected:
    // Starts a thread that waits with `wait` and cancels it once the trace shows it waiting.
    void CancelInside(CancelledWaiter& waiter, const std::string& started)
    {
        pthread_t thread;
        ASSERT_EQ(0, pthread_create(&thread, nullptr, &WaitUntilCancelled, &waiter));
        // The id is checked first, as the trace is searched by it. The start event comes once the
        // thread is counted as waiting, so the cancellation hits a thread whose count has to be
        // given back.
        ASSERT_TRUE(BecomesTrue([&] { return waiter.threadId != 0 && Trace::Seen(started, waiter.threadId); }))
            << started;
        ASSERT_EQ(0, pthread_cancel(thread));
        void* result = nullptr;
        ASSERT_EQ(0, pthread_join(thread, &result));
        EXPECT_EQ(PTHREAD_CANCELED, result);
    }

    // Whether a thread that holds nothing gets the lock at once.
    static bool NewcomerTries(ReadersWriterMutex& mutex, bool writer)
    {
        // A fresh worker for each question, since m_other may hold a lock and could re-enter.
        Worker newcomer;
        return newcomer.Run([&mutex, writer] {
            const bool taken = writer ? mutex.TryWaitWriterLock() : mutex.TryWaitReaderLock();
            if (taken) {
                writer ? mutex.WriterUnlock() : mutex.ReaderUnlock();
            }
            return taken;
        });
    }
};

TEST_F(CancelledWaiterTest, CancelledWaitersGiveBackTheirWaitingCount)
{
    struct Case {
        const char* started;
        bool blockerWrites; // what the other thread holds while the waiter waits
        std::function<void(ReadersWriterMutex&)> wait;
    };
    // Writers are held up by a reader and readers by a writer. The 60 seconds keep the timed waits
    // from expiring before the cancellation.
    const Case cases[] = {
        {"WW>", false, [](ReadersWriterMutex& m) { m.WaitWriterLock(); }},
        {"WT>", false, [](ReadersWriterMutex& m) { m.TimedWaitWriterLock(Elapse(60, Elapse::Seconds)); }},
        {"RW>", true, [](ReadersWriterMutex& m) { m.WaitReaderLock(); }},
        {"RT>", true, [](ReadersWriterMutex& m) { m.TimedWaitReaderLock(Elapse(60, Elapse::Seconds)); }},
    };
    for (const Case& c : cases) {
        Trace::Clear();
        m_other.Run([&] { c.blockerWrites ? m_mutex.WaitWriterLock() : m_mutex.WaitReaderLock(); });
        CancelledWaiter waiter{&m_mutex, false, c.wait};
        CancelInside(waiter, c.started);
        if (!c.blockerWrites) {
            // A waiting count left behind by the cancelled writer would keep new readers out for
            // good.
            EXPECT_TRUE(NewcomerTries(m_mutex, false)) << c.started << ": a new reader is refused for a gone writer";
        }
        m_other.Run([&] { c.blockerWrites ? m_mutex.WriterUnlock() : m_mutex.ReaderUnlock(); });
        // The last event is the blocker's unlock, which carries the waiting counts as they stand
        // after the cancellation.
        EXPECT_EQ(0, Trace::Taken().back().waitingWriters) << c.started;
        EXPECT_EQ(0, Trace::Taken().back().waitingReaders) << c.started;
        EXPECT_TRUE(NewcomerTries(m_mutex, true)) << c.started;
        EXPECT_TRUE(NewcomerTries(m_mutex, false)) << c.started;
    }
}

TEST_F(CancelledWaiterTest, CancelledUpgraderStillCountsAsTheReaderItIs)
{
    struct Case {
        const char* started;
        std::function<void(ReadersWriterMutex&)> wait;
    };
    const Case cases[] = {
        {"WW>", [](ReadersWriterMutex& m) { m.WaitWriterLock(); }},
        {"WT>", [](ReadersWriterMutex& m) { m.TimedWaitWriterLock(Elapse(60, Elapse::Seconds)); }},
    };
    for (const Case& c : cases) {
        // A new mutex for each case, because the cancelled thread never gives its read lock back
        // and would block the writers of the next case.
        ReadersWriterMutex mutex(&Trace::Callback);
        Trace::Clear();
        // A second reader is needed: a sole reader would be upgraded at once and never wait.
        m_other.Run([&] { mutex.WaitReaderLock(); });
        CancelledWaiter waiter{&mutex, true, c.wait};
        CancelInside(waiter, c.started);
        m_other.Run([&] { mutex.ReaderUnlock(); });
        // With the other reader gone, the read lock of the cancelled thread is the only thing left
        // that can refuse a writer. New readers get in, which shows that no waiting writer is
        // still counted.
        EXPECT_FALSE(NewcomerTries(mutex, true)) << c.started << ": a writer got in beside a read lock";
        EXPECT_TRUE(NewcomerTries(mutex, false)) << c.started;
        EXPECT_EQ(1u, Trace::Taken().back().readers.count(waiter.threadId)) << c.started;
    }
}
