// ReadersWriterPathsTests.cpp - the traced and the untraced readers-writer mutex grant, refuse and
// wake alike: scripted waits, a differential of the try operations, cancellation and a stress run.
#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/Watchdog.h"
#include "Threads/ReadersWriterProbe.h"
#include "TestSupport/UnwoundFrames.h"
#include "Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <pthread.h>
#include <random>
#include <string>

using namespace Qor::Core;
using TestSupport::BecomesTrue;
using TestSupport::DebugCapture;
using TestSupport::FinishWithin;
using ThreadsTest::Worker;

namespace {

// Puts one mutex through scripted lock sequences from several threads, once built with a trace
// function and once without, and expects the same answers both ways. The fixture's mutex is shared
// by the test thread and its workers. Since locks are counted per thread, each is given back on
// the thread that took it. Blocking calls are started on a worker and return a future, and the
// test goes on only after the mutex reports that thread as waiting. The random test instead makes
// one call at a time and compares it with a small model.
void IgnoreTrace(const ReadersWriterMutex::Writer&, const ReadersWriterMutex::Readers&, int, int, const char*,
                 const char*)
{
}

// Every test runs on a traced and on an untraced mutex.
class BothPathsTest : public ::testing::TestWithParam<bool> {
protected:
    // The trace function does nothing, so the parameter changes only whether the mutex has one to
    // call, not what a test sees.
    BothPathsTest() : m_mutex(GetParam() ? &IgnoreTrace : nullptr) {}

    // Both numbers come from one snapshot per attempt, so a match means they held together. Tests
    // use this to know that a started thread has really begun to wait, since starting it proves
    // nothing yet.
    bool WaitsBecome(int readers, int writers)
    {
        return BecomesTrue([&] {
            const ReadersWriterWaiting waiting = WaitingThreads(m_mutex);
            return waiting.readers == readers && waiting.writers == writers;
        });
    }

    // A probe that leaves no trace: a granted lock is given back at once, so only the answer
    // remains. It has to run on a thread that holds nothing, as a holder would be let in again by
    // its own counts.
    bool Tries(Worker& worker, bool writer)
    {
        return worker.Run([this, writer] {
            const bool taken = writer ? m_mutex.TryWaitWriterLock() : m_mutex.TryWaitReaderLock();
            if (taken) {
                // The unlock belongs in the same job as the try, because the mutex checks which
                // thread gives a lock back.
                writer ? m_mutex.WriterUnlock() : m_mutex.ReaderUnlock();
            }
            return taken;
        });
    }

    // Declared before the workers and so destroyed after them.
    ReadersWriterMutex m_mutex;
    Worker m_a;
    Worker m_b;
};

std::string PathName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Traced" : "Untraced"; }

} // namespace

// Bool() yields false and true, so each TEST_P below runs twice.
INSTANTIATE_TEST_SUITE_P(Paths, BothPathsTest, ::testing::Bool(), PathName);

TEST_P(BothPathsTest, ReadersAndTheWriterReenterAndCountPerThread)
{
    m_mutex.WaitReaderLock();
    ASSERT_TRUE(m_a.Run([this] { return m_mutex.TryWaitReaderLock(); }));
    EXPECT_FALSE(Tries(m_b, true)) << "two readers";
    // Leaves this thread as the only reader, which the upgrade on the next line needs to be
    // granted without waiting.
    m_a.Run([this] { m_mutex.ReaderUnlock(); });
    m_mutex.WaitWriterLock(); // the sole reader upgrades at once
    // Reading while writing adds to the reads held from before: this thread now has two reads and
    // one write, and the next line makes it two writes.
    m_mutex.WaitReaderLock();
    ASSERT_TRUE(m_mutex.TryWaitWriterLock());
    EXPECT_FALSE(Tries(m_b, false)) << "a writer holds it";
    // Two takes need two unlocks. After them the two reads remain, which admit other readers but
    // still keep a writer out.
    m_mutex.WriterUnlock();
    m_mutex.WriterUnlock();
    EXPECT_TRUE(Tries(m_b, false)) << "readers share with the former writer's reads";
    EXPECT_FALSE(Tries(m_b, true)) << "two read locks are still held";
    m_mutex.ReaderUnlock();
    EXPECT_FALSE(Tries(m_b, true));
    // Takes the reads from one to none, and only then does another thread's write try succeed.
    m_mutex.ReaderUnlock();
    EXPECT_TRUE(Tries(m_b, true));
}

TEST_P(BothPathsTest, AWaitingWriterRefusesNewReadersOnlyAndGetsInAfterTheLastRead)
{
    m_mutex.WaitReaderLock();
    std::future<void> writer = m_a.Start([this] {
        m_mutex.WaitWriterLock();
        m_mutex.WriterUnlock();
    });
    // The refusal below depends on the writer already waiting; before that, another reader would
    // simply share the lock.
    ASSERT_TRUE(WaitsBecome(0, 1));
    EXPECT_FALSE(Tries(m_b, false)) << "a thread that reads nothing gives way";
    // Refusing this nested read would lock up both sides, as the writer is waiting for this very
    // thread to finish reading.
    ASSERT_TRUE(m_mutex.TryWaitReaderLock()) << "a reader reads again";
    m_mutex.ReaderUnlock();
    // A wait of zero only asks whether the writer is done. One of the two reads is still held, so
    // it must not be.
    EXPECT_EQ(std::future_status::timeout, writer.wait_for(std::chrono::milliseconds(0)));
    m_mutex.ReaderUnlock();
    FinishWithin([&] { writer.get(); }, "the writer");
    EXPECT_TRUE(WaitsBecome(0, 0));
}

// The test thread keeps its read until the last line, so no unlock of its own can let the reader
// in. What frees the reader is the writer giving up after 300 milliseconds, which must wake those
// who were held back for its sake.
TEST_P(BothPathsTest, ReadersRefusedForAWriterGetInWhenItsTimedWaitEnds)
{
    m_mutex.WaitReaderLock();
    std::future<bool> writer = m_a.Start([this] { return m_mutex.TimedWaitWriterLock(Elapse(300, Elapse::Milliseconds)); });
    ASSERT_TRUE(WaitsBecome(0, 1));
    std::future<void> reader = m_b.Start([this] {
        m_mutex.WaitReaderLock();
        m_mutex.ReaderUnlock();
    });
    // False means that the wait ran out, as it must while the test thread still reads.
    FinishWithin([&] { EXPECT_FALSE(writer.get()); }, "the timed writer");
    FinishWithin([&] { reader.get(); }, "the reader refused for the writer");
    EXPECT_TRUE(WaitsBecome(0, 0));
    m_mutex.ReaderUnlock();
}

TEST_P(BothPathsTest, WaitersOfBothKindsGetInWhenTheWriterLeaves)
{
    m_mutex.WaitWriterLock();
    // The limit is far longer than the test needs, so true stands for a grant. The job ends with
    // the read still held, and a later job on the same worker gives it back.
    std::future<bool> reader = m_a.Start([this] { return m_mutex.TimedWaitReaderLock(Elapse(60, Elapse::Seconds)); });
    std::future<void> writer = m_b.Start([this] {
        m_mutex.WaitWriterLock();
        m_mutex.WriterUnlock();
    });
    ASSERT_TRUE(WaitsBecome(1, 1));
    // Even with no time to wait and another writer queued, the thread that writes is given a read
    // at once.
    ASSERT_TRUE(m_mutex.TimedWaitReaderLock(Elapse(0))) << "the writer reads freely";
    m_mutex.ReaderUnlock();
    m_mutex.WriterUnlock();
    // The writer is awaited first because the reader keeps its lock until its worker is told to
    // unlock below. If the reader got in ahead of the waiting writer, this wait could not end.
    FinishWithin([&] { writer.get(); }, "the waiting writer");
    FinishWithin([&] { EXPECT_TRUE(reader.get()); }, "the waiting reader");
    m_a.Run([this] { m_mutex.ReaderUnlock(); });
    EXPECT_TRUE(WaitsBecome(0, 0));
}

// Both threads read and both want to write. If each waited for the other's read to end, neither
// would move, so a waiting upgrader must stop counting as a reader while it waits.
TEST_P(BothPathsTest, TwoUpgradersTakeTheWriteLockInTurn)
{
    m_mutex.WaitReaderLock();
    m_a.Run([this] { m_mutex.WaitReaderLock(); });
    std::future<bool> upgrade = m_a.Start([this] { return m_mutex.TimedWaitWriterLock(Elapse(60, Elapse::Seconds)); });
    ASSERT_TRUE(WaitsBecome(0, 1));
    m_mutex.WaitWriterLock(); // the other upgrader stepped out of the reader set
    // The first upgrader to ask is still waiting, as the test thread now writes.
    EXPECT_EQ(std::future_status::timeout, upgrade.wait_for(std::chrono::milliseconds(0)));
    m_mutex.WriterUnlock();
    // Ending the write is not enough: the read from before the upgrade still bars the other thread
    // until it too is given back.
    m_mutex.ReaderUnlock();
    FinishWithin([&] { EXPECT_TRUE(upgrade.get()); }, "the second upgrader");
    EXPECT_FALSE(Tries(m_b, false)) << "it writes";
    // An upgrade adds a write to the read already held, so both have to be undone, on the thread
    // that owns them.
    m_a.Run([this] {
        m_mutex.WriterUnlock();
        m_mutex.ReaderUnlock();
    });
    EXPECT_TRUE(Tries(m_b, true));
}

TEST_P(BothPathsTest, UnlocksWithoutALockAreReported)
{
    {
        // Each capture has its own block, so a report from one unlock cannot satisfy the check of
        // another.
        const DebugCapture capture;
        m_mutex.ReaderUnlock();
        EXPECT_TRUE(capture.ReportedAssertion("it != m_readers.end()"));
    }
    {
        const DebugCapture capture;
        m_mutex.WriterUnlock();
        EXPECT_TRUE(capture.ReportedAssertion("m_writer.second > 0"));
    }
    // With a write held elsewhere the count is above zero, so the next unlock passes the count
    // check and meets the owner check instead.
    m_a.Run([this] { m_mutex.WaitWriterLock(); });
    {
        const DebugCapture capture;
        m_mutex.WriterUnlock();
        EXPECT_TRUE(capture.ReportedAssertion("m_writer.first == threadID"));
    }
    // The reported unlock must not have taken the worker's write away.
    EXPECT_FALSE(Tries(m_b, false)) << "the writer still writes";
    m_a.Run([this] { m_mutex.WriterUnlock(); });
    EXPECT_TRUE(Tries(m_b, true));
}

namespace {

// The read and write tests of the design, for try operations made one at a time.
class Model {
public:
    // A read is refused only while another thread writes. The writer itself may read, and its own
    // earlier reads do not matter.
    bool Read(int t)
    {
        // m_writer keeps its last value after the final unlock, so the count beside it tells
        // whether anyone writes now. At most one entry of m_writes is above zero, and it is the
        // one m_writer points to.
        if (m_writes[m_writer] > 0 && m_writer != t) {
            return false;
        }
        ++m_reads[t];
        return true;
    }
    bool Write(int t)
    {
        if (m_writes[m_writer] > 0) {
            // The increment runs only for the thread that already writes; the comparison then
            // merely turns the new count into true.
            return m_writer == t && ++m_writes[t] > 0;
        }
        // The thread's own reads are passed over, which is what permits an upgrade. With reads of
        // 1, 0, 0, thread 0 may write while threads 1 and 2 are refused.
        for (int other = 0; other < kThreads; ++other) {
            if (other != t && m_reads[other] > 0) {
                return false;
            }
        }
        m_writer = t;
        m_writes[t] = 1;
        return true;
    }
    // Lowers the count only if there is one, and returns false with nothing changed otherwise. The
    // random test relies on this to skip unlocks that would set off an assertion.
    bool ReadUnlock(int t) { return m_reads[t] > 0 && (--m_reads[t], true); }
    bool WriteUnlock(int t) { return m_writer == t && m_writes[t] > 0 && (--m_writes[t], true); }

    static constexpr int kThreads = 3;

private:
    int m_reads[kThreads] = {};
    int m_writes[kThreads] = {};
    int m_writer = 0;
};

} // namespace

TEST_P(BothPathsTest, TryOperationsMatchTheModel)
{
    // One worker stands for each thread of the model, so index t always means the same real
    // thread.
    Worker workers[Model::kThreads];
    Model model;
    // The fixed seed makes a failing step come back at the same place.
    std::mt19937 random(20261227);
    for (int step = 0; step < 3000; ++step) {
        const int t = static_cast<int>(random() % Model::kThreads);
        const int op = static_cast<int>(random() % 4);
        bool expected = false;
        std::function<bool()> call;
        switch (op) {
        case 0:
            expected = model.Read(t);
            call = [this] { return m_mutex.TryWaitReaderLock(); };
            break;
        case 1:
            expected = model.Write(t);
            call = [this] { return m_mutex.TryWaitWriterLock(); };
            break;
        case 2:
            if (!model.ReadUnlock(t)) {
                // The step is used up without a call, so the mutex never sees an unlock that the
                // model could not match.
                continue;
            }
            expected = true;
            // The unlock returns nothing, so the comma supplies the true that the common call type
            // needs.
            call = [this] { return m_mutex.ReaderUnlock(), true; };
            break;
        default:
            if (!model.WriteUnlock(t)) {
                continue;
            }
            expected = true;
            call = [this] { return m_mutex.WriterUnlock(), true; };
            break;
        }
        // The model has already moved on by now. Waiting for each call before the next keeps the
        // two in step.
        ASSERT_EQ(expected, workers[t].Run(call)) << "step " << step << ", thread " << t << ", operation " << op;
    }
    // Whatever the random steps left held is undone here, each lock on its own worker and guided
    // by the model's counts. The write try at the end then shows that the mutex counts nothing
    // more.
    for (int t = 0; t < Model::kThreads; ++t) {
        workers[t].Run([&] {
            while (model.WriteUnlock(t)) {
                m_mutex.WriterUnlock();
            }
            while (model.ReadUnlock(t)) {
                m_mutex.ReaderUnlock();
            }
            return true;
        });
    }
    EXPECT_TRUE(Tries(m_a, true));
}

namespace {

// Lives on the test's stack and is passed by pointer, which holds because the test joins the
// thread before the object goes out of scope.
struct Cancelled {
    ReadersWriterMutex* mutex;
    bool writer;
    bool timed;
};

// Blocks in one of the four waits. It returns null if the wait ends normally, which the test can
// tell from PTHREAD_CANCELED.
void* WaitUntilCancelled(void* argument)
{
    const TestSupport::ClearsUnwoundFrames clears;
    const Cancelled& c = *static_cast<Cancelled*>(argument);
    if (c.writer) {
        // The cast gives both arms of the conditional the type void, as the untimed wait returns
        // nothing.
        c.timed ? (void)c.mutex->TimedWaitWriterLock(Elapse(60, Elapse::Seconds)) : c.mutex->WaitWriterLock();
    } else {
        c.timed ? (void)c.mutex->TimedWaitReaderLock(Elapse(60, Elapse::Seconds)) : c.mutex->WaitReaderLock();
    }
    return nullptr;
}

} // namespace

TEST_P(BothPathsTest, AThreadCancelledInAWaitLeavesTheMutexUsable)
{
    for (const bool writer : {true, false}) {
        for (const bool timed : {true, false}) {
            // The worker takes the lock that blocks the thread under test: a read against a
            // writer, a write against a reader.
            writer ? m_a.Run([this] { m_mutex.WaitReaderLock(); }) : m_a.Run([this] { m_mutex.WaitWriterLock(); });
            Cancelled c{&m_mutex, writer, timed};
            pthread_t thread;
            ASSERT_EQ(0, pthread_create(&thread, nullptr, &WaitUntilCancelled, &c));
            // The thread must be counted as waiting first, or the cancellation might strike before
            // it reached the wait.
            ASSERT_TRUE(WaitsBecome(writer ? 0 : 1, writer ? 1 : 0));
            ASSERT_EQ(0, pthread_cancel(thread));
            void* result = nullptr;
            ASSERT_EQ(0, pthread_join(thread, &result));
            EXPECT_EQ(PTHREAD_CANCELED, result);
            // The cancelled thread has to take itself off the waiting counts as it unwinds.
            EXPECT_TRUE(WaitsBecome(0, 0));
            // Checked only here, since in the other case the worker holds the write lock and a
            // reader would rightly be refused.
            if (writer) {
                EXPECT_TRUE(Tries(m_b, false)) << "a new reader is refused for a gone writer";
            }
            writer ? m_a.Run([this] { m_mutex.ReaderUnlock(); }) : m_a.Run([this] { m_mutex.WriterUnlock(); });
            EXPECT_TRUE(Tries(m_b, true)) << writer << timed;
        }
    }
}
