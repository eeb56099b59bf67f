// TEST_QorRWMutex.cpp - the readers-writer mutex self-test suite: traced single-thread sequences,
// twenty readers and writers of one buffer, and two readers that both ask for the write lock.
// clang-format off: each check keeps the text of its table row.
#include "Infrastructure/QorCore/TEST_QorRWMutex.h"

#include "AutoTest/QorRand15.h"
#include "AutoTest/SuiteErrorOutput.h"
#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Infrastructure/QorCore/Time.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

using Qor::Core::Elapse;
using Qor::Core::QorRand15;
using Qor::Core::ReaderLock;
using Qor::Core::ReadersWriterMutex;
using Qor::Core::Task;
using Qor::Core::TaskDirective;
using Qor::Core::Thread;
using Qor::Core::Time;
using Qor::Core::WriteSuiteErrorLine;
using Qor::Core::WriterLock;

// The task of the deadlock test: holds a read lock, then asks for the write lock beside the test
// thread, which does the same. Its mutex is untraced.
class DeadlockTestTask : public Task {
public:
    // A reader that asks for the write lock: a re-entrant upgrade, which the analysis cannot follow.
    int Run(TaskDirective&) override QOR_NO_THREAD_SAFETY_ANALYSIS
    {
        ReaderLock reader(m_rwMutex);
        // Set after the read lock is held: the test thread waits for it, so that both threads hold
        // read locks before they compete for the write lock.
        m_bReaderLocked = true;
        // The read lock is still held here, and the test thread does the same on its side. Neither
        // steps back by itself, so the mutex has to let one upgrade through and then the other, or
        // the test hangs.
        WriterLock writer(m_rwMutex);
        // Holds the write lock for 0 to 99 ms, so that the timing differs between the iterations.
        QorSleep(std::rand() % 100, Elapse::Milliseconds, false);
        // Gives up the write lock first, while DeadlockTest gives up the read lock first, so both
        // orders of release are exercised.
        writer.Release();
        reader.Release();
        return 0;
    }

    ReadersWriterMutex m_rwMutex;
    // Written by both threads, the task setting it and the test thread clearing it, hence atomic.
    std::atomic<bool> m_bReaderLocked{false};
};

namespace {

// 1,048,576 bytes, the 1 MB that the multiple-threads test announces.
const std::size_t kBufferSize = 0x100000;

// The suite whose Logger receives the traces; null while none lives.
std::atomic<TEST_QorRWMutex*> s_traceSuite{nullptr};

void LoggerCallback(const ReadersWriterMutex::Writer& writer, const ReadersWriterMutex::Readers& readers,
                    int waitingWriters, int waitingReaders, const char* code, const char* text)
{
    // Loaded once into a local, so the null test and the call use the same pointer even if the
    // suite clears it in between.
    TEST_QorRWMutex* const suite = s_traceSuite.load();
    if (suite != nullptr) {
        suite->Logger(writer, readers, waitingWriters, waitingReaders, code, text);
    }
}

enum class LockKind { eREAD, eWRITE };
// How HeldLocks asks for a lock: block until it is granted, try without waiting, or wait for a
// limited time.
enum class LockWay { eWAIT, eTRY, eTIMED };

// The locks that one sequence obtained, given back last first when the object goes: after the
// sequence's check, and also on the way out of a failed check, so that later tests find the mutex
// free.
class HeldLocks {
public:
    HeldLocks(ReadersWriterMutex& mutex, LockWay way) : m_mutex(mutex), m_way(way) {}
    ~HeldLocks() QOR_NO_THREAD_SAFETY_ANALYSIS
    {
        for (auto kind = m_held.rbegin(); kind != m_held.rend(); ++kind) {
            if (*kind == LockKind::eREAD) {
                m_mutex.ReaderUnlock();
            } else {
                m_mutex.WriterUnlock();
            }
        }
    }
    // A copy would give the same locks back a second time.
    HeldLocks(const HeldLocks&) = delete;
    HeldLocks& operator=(const HeldLocks&) = delete;

    // Takes the locks of the pattern in order, `times` over; whether every call got its lock.
    bool Take(const std::vector<LockKind>& pattern, int times)
    {
        bool all = true;
        for (int round = 0; round < times; ++round) {
            for (const LockKind kind : pattern) {
                // TakeOne stands left of the && so that it is called even after an earlier
                // failure; the other way round, the remaining calls would be skipped. A pattern of
                // two kinds taken three times makes six calls.
                all = TakeOne(kind) && all;
            }
        }
        return all;
    }

private:
    bool TakeOne(LockKind kind) QOR_NO_THREAD_SAFETY_ANALYSIS
    {
        const bool taken = kind == LockKind::eREAD ? TakeRead() : TakeWrite();
        // Just the locks really obtained are recorded, so the destructor does not give back one
        // that was refused.
        if (taken) {
            m_held.push_back(kind);
        }
        return taken;
    }
    bool TakeRead() QOR_NO_THREAD_SAFETY_ANALYSIS
    {
        if (m_way == LockWay::eWAIT) {
            // The blocking call returns once the lock is held, so there is no failure to report.
            m_mutex.WaitReaderLock();
            return true;
        }
        return m_way == LockWay::eTRY ? m_mutex.TryWaitReaderLock() : m_mutex.TimedWaitReaderLock(Elapse(1));
    }
    bool TakeWrite() QOR_NO_THREAD_SAFETY_ANALYSIS
    {
        if (m_way == LockWay::eWAIT) {
            m_mutex.WaitWriterLock();
            return true;
        }
        return m_way == LockWay::eTRY ? m_mutex.TryWaitWriterLock() : m_mutex.TimedWaitWriterLock(Elapse(1));
    }

    ReadersWriterMutex& m_mutex;
    const LockWay m_way;
    std::vector<LockKind> m_held;
};

// "%4.3f" of the span in seconds.
std::string SecondsText(const Elapse& span)
{
    std::string text;
    // Three decimals: a span of one and a half seconds gives "1.500".
    return Qor::Core::FormatString(text, "%4.3f", span.GetElapsed(Elapse::Seconds));
}

} // namespace

TEST_QorRWMutex::TEST_QorRWMutex() : TestSuite("QorRWMutex Tests"), m_testBufferChecksum(0)
{
    // Set before the mutex is made, so that the callback finds the suite from the first trace on.
    s_traceSuite = this;
    m_rwMutex.reset(new ReadersWriterMutex(&LoggerCallback));
    // The parentheses fill the buffer with zeros, whose checksum is 0, the value
    // m_testBufferChecksum starts with.
    m_testBuffer.reset(new unsigned char[kBufferSize]());
    typedef Qor::Core::TestMethod<TEST_QorRWMutex> Method;
    const boost::shared_ptr<TEST_QorRWMutex> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("Test QorRWMutex - single thread", &TEST_QorRWMutex::RunSingleThreadTests, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test QorRWMutex - multiple threads", &TEST_QorRWMutex::RunMultipleThreadsTests, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test QorRWMutex - deadlock", &TEST_QorRWMutex::DeadlockTest, self)));
}

// From here on LoggerCallback drops its traces and does not call into a suite that is being
// destroyed.
TEST_QorRWMutex::~TEST_QorRWMutex() { s_traceSuite = nullptr; }

// Runs two of the three tests directly; DeadlockTest is reached through its registered test
// method.
void TEST_QorRWMutex::RunTests()
{
    RunSingleThreadTests();
    RunMultipleThreadsTests();
}

// Writes one line per trace: first the counts of the mutex state, then a column for each known
// thread. Thread ids are replaced by small positions through GetThreadID, so the columns stay in
// place from line to line.
void TEST_QorRWMutex::Logger(const ReadersWriterMutex::Writer& writer, const ReadersWriterMutex::Readers& readers,
                             int waitingWriters, int waitingReaders, const char* code, const char*)
{
    const int caller = GetThreadID(Thread::GetCurrentId());
    std::vector<std::uint32_t> readCounts;
    std::uint32_t readSum = 0;
    for (const auto& reader : readers) {
        const std::size_t position = static_cast<std::size_t>(GetThreadID(reader.first));
        // Grows the vector just far enough: position 2 with an empty vector gives three counts,
        // the first two being zero.
        readCounts.resize(std::max(readCounts.size(), position + 1), 0);
        readCounts[position] += reader.second;
        readSum += reader.second;
    }
    // A count of 0 means that no thread holds the write lock, and -1 stands for that below.
    const int writerPosition = writer.second == 0 ? -1 : GetThreadID(writer.first);
    // Read after the last GetThreadID call, since each call may add a thread. The counts are then
    // brought to this size, so that every position, the writer's included, is a valid index.
    const int known = static_cast<int>(m_threadIds.size());
    readCounts.resize(static_cast<std::size_t>(known), 0);
    // " 0" is no writer, " 1" a writer without read locks, and "R1" a writer that also holds read
    // locks.
    const char* mark = writerPosition < 0 ? " 0" : (readCounts[static_cast<std::size_t>(writerPosition)] > 0 ? "R1" : " 1");
    std::string line;
    Qor::Core::FormatString(line, "%2d,%2d,%2d,%2d,%2d,%s,%2d,%2d", caller, known, static_cast<int>(readers.size()),
                            static_cast<int>(readSum), waitingReaders, mark, static_cast<int>(writer.second), waitingWriters);
    for (int position = 0; position < known; ++position) {
        const std::uint32_t count = readCounts[static_cast<std::size_t>(position)];
        // Blank for a thread that holds nothing. The calling thread shows the event code; the
        // others show their read count and the writer's count, so "0/2" is a writer that locked
        // twice.
        std::string field = "   ";
        if (position == caller) {
            field = code;
        } else if (count > 0 || position == writerPosition) {
            Qor::Core::FormatString(field, "%d/%d", static_cast<int>(count), static_cast<int>(writer.second));
        }
        line += "," + field;
    }
    WriteSuiteErrorLine(line);
}

int TEST_QorRWMutex::GetThreadID(std::uint32_t threadId)
{
    for (std::size_t position = 0; position < m_threadIds.size(); ++position) {
        if (m_threadIds[position] == threadId) {
            return static_cast<int>(position);
        }
    }
    // Positions are handed out in order of first appearance and ids are not removed, so a position
    // once given stays valid.
    m_threadIds.push_back(threadId);
    return static_cast<int>(m_threadIds.size() - 1);
}

void TEST_QorRWMutex::UpdateTestBuffer()
{
    for (std::size_t i = 0; i < kBufferSize; ++i) {
        // Scales 0 to 32767 down to 0 to 255: 16384 gives 127 and 32767 gives 255.
        m_testBuffer[i] = static_cast<unsigned char>(QorRand15() * 255 / 32767);
        // The short sleeps, 105 in a full pass, draw out the time under the write lock, so that
        // other threads come to wait for it.
        if (i % 10000 == 0) {
            QorSleep(1, Elapse::Milliseconds, false);
        }
    }
}

std::uint32_t TEST_QorRWMutex::ComputeTestBufferChecksum()
{
    std::uint32_t checksum = 0;
    for (std::size_t i = 0; i < kBufferSize; ++i) {
        // The shift runs from 0 to 23, so a byte reaches bit 30 at most and fits 32 bits. It also
        // ties the sum to positions: swapping two different neighbouring bytes changes the result.
        checksum ^= static_cast<std::uint32_t>(m_testBuffer[i]) << (i % 24);
        // Sleeps at 5000, 15000 and so on, which keeps a read lock held long enough for other
        // readers to overlap.
        if (i % 10000 == 5000) {
            QorSleep(1, Elapse::Milliseconds, false);
        }
    }
    return checksum;
}

// Runs each group three ways, blocking, trying and timed. With one thread every request must be
// granted, re-entrant ones included.
void TEST_QorRWMutex::RunSingleThreadTests()
{
    struct Group {
        std::vector<LockKind> pattern; // the blocking and the timed sequence
        std::vector<LockKind> tryPattern;
        int times;
        const char* tryText;
        const char* timedText;
    };
    const LockKind R = LockKind::eREAD;
    const LockKind W = LockKind::eWRITE;
    // In the last group the blocking and timed sequences start with a read lock and upgrade it,
    // while the try sequence starts with the write lock and adds a read lock.
    const Group groups[] = {
        {{R}, {R}, 1, "  TryWaitReaderLock", "TimedWaitReaderLock"},
        {{W}, {W}, 1, "  TryWaitWriterLock", "TimedWaitWriterLock"},
        {{R}, {R}, 3, "  TryWaitReaderLock x 3", "TimedWaitReaderLock x 3"},
        {{W}, {W}, 3, "  TryWaitWriterLock x 3", "TimedWaitWriterLock x 3"},
        {{R, W}, {W, R}, 3, "(   TryWaitWriterLock +   TryWaitReaderLock ) x 3", "( TimedWaitReaderLock + TimedWaitWriterLock ) x 3"},
    };
    for (const Group& group : groups) {
        WriteSuiteErrorLine("");
        // The temporary gives its locks back at the end of this statement, so the try sequence
        // starts on a free mutex. The result can be ignored because blocking calls return true.
        HeldLocks(*m_rwMutex, LockWay::eWAIT).Take(group.pattern, group.times);
        {
            HeldLocks held(*m_rwMutex, LockWay::eTRY);
            TEST_CHECK(held.Take(group.tryPattern, group.times), group.tryText);
        }
        {
            HeldLocks held(*m_rwMutex, LockWay::eTIMED);
            TEST_CHECK(held.Take(group.pattern, group.times), group.timedText);
        }
    }
    WriteSuiteErrorLine("");
}

// Finds the worker by comparing thread ids, since all workers run the same Run on the same object
// and get no number passed in. A thread that is not a worker gets -1.
int TEST_QorRWMutex::WorkerIndex() const
{
    const std::uint32_t self = Thread::GetCurrentId();
    for (int ti = 0; ti < ThreadCount; ++ti) {
        if (m_workerThreads[ti] && m_workerThreads[ti]->GetThreadID() == self) {
            return ti;
        }
    }
    return -1;
}

int TEST_QorRWMutex::Run(TaskDirective& directive)
{
    const Time start;
    const int ti = WorkerIndex();
    QOR_ASSERT(ti >= 0);
    QOR_ASSERT(ti < ThreadCount);
    if (ti < 0 || ti >= ThreadCount) {
        return 0;
    }
    // Each worker writes to its own entry alone, so the statistics need no lock while the threads
    // run.
    ThreadStats& stats = m_threadStats[ti];
    while (!directive.MustStop()) {
        // Thread 0 sleeps 1 second per round, thread 1 sleeps 1.5 seconds, so the workers drift
        // against each other. A stop request is noticed after the current sleep and pass are over.
        QorSleep((ti + 2) * 500, Elapse::Milliseconds, false);
        const Time awake;
        const int r = QorRand15();
        // Whole-number percent: values up to 6881 give 20 or less and write, about 21 in 100; the
        // rest read.
        if (r * 100 / 32767 > 20) {
            ReaderThread(ti);
        } else {
            WriterThread(ti);
        }
        // Includes the wait for the lock, while workTime starts after the lock is held; the
        // difference shows how long a thread was kept waiting.
        stats.awakeTime += awake.TimeSince();
    }
    stats.runTime = start.TimeSince();
    return 0;
}

void TEST_QorRWMutex::ReaderThread(int ti)
{
    ThreadStats& stats = m_threadStats[ti];
    ReaderLock lock(*m_rwMutex);
    const Time begun;
    // Buffer and stored checksum are read under one read lock, so a mismatch means that a writer
    // got in at the same time.
    if (ComputeTestBufferChecksum() != m_testBufferChecksum) {
        ++stats.errorCount;
    }
    stats.workTime += begun.TimeSince();
    lock.Release();
    ++stats.readerCount;
}

void TEST_QorRWMutex::WriterThread(int ti)
{
    ThreadStats& stats = m_threadStats[ti];
    WriterLock lock(*m_rwMutex);
    const Time begun;
    UpdateTestBuffer();
    // Stored before the write lock is released; otherwise a reader could meet the new buffer with
    // the old checksum.
    m_testBufferChecksum = ComputeTestBufferChecksum();
    stats.workTime += begun.TimeSince();
    lock.Release();
    ++stats.writerCount;
}

void TEST_QorRWMutex::RunMultipleThreadsTests()
{
    WriteSuiteErrorLine("");
    WriteSuiteErrorLine("In this test multiple threads are trying to either update a 1 MB buffer (writing) or\n"
                        "verify its checksum (reading). The test will take about 2 minutes.");
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    {
        // Gives the workers a matching buffer and checksum to start from. The block ends the lock
        // before the first worker starts.
        WriterLock lock(*m_rwMutex);
        UpdateTestBuffer();
        m_testBufferChecksum = ComputeTestBufferChecksum();
    }
    const boost::shared_ptr<Task> self(this, Qor::Core::NoDelete());
    for (int i = 0; i < ThreadCount; ++i) {
        std::string name;
        m_workerThreads[i] = Thread::Create("");
        m_workerThreads[i]->SetName(Qor::Core::FormatString(name, "Thread %02d", i));
        m_workerThreads[i]->Start(self, Elapse(0));
        // Waits until this worker runs before the next one is created.
        m_workerThreads[i]->WaitForState(Thread::eTHREAD_RUNNING);
    }
    QorSleep(120, Elapse::Seconds, false);
    for (const boost::shared_ptr<Thread>& worker : m_workerThreads) {
        // Asks all workers to stop without waiting, and the next loop waits for them. Stopping and
        // waiting one at a time would add up their sleeps.
        worker->Stop(Elapse(0));
    }
    for (const boost::shared_ptr<Thread>& worker : m_workerThreads) {
        worker->WaitForState(Thread::eTHREAD_NOT_RUNNING);
    }
    WriteSuiteErrorLine("");
    WriteSuiteErrorLine("Thread RunTime AwakeTime WorkTime Reader Writer Errors");
    std::uint32_t errors = 0;
    for (int i = 0; i < ThreadCount; ++i) {
        // Read without a lock, which is possible because all the workers have ended by now.
        const ThreadStats& stats = m_threadStats[i];
        std::string line;
        WriteSuiteErrorLine(Qor::Core::FormatString(line, "%4d%10s%9s%9s%6d%7d%7d", i, SecondsText(stats.runTime).c_str(),
                                                    SecondsText(stats.awakeTime).c_str(), SecondsText(stats.workTime).c_str(),
                                                    static_cast<int>(stats.readerCount), static_cast<int>(stats.writerCount),
                                                    static_cast<int>(stats.errorCount)));
        errors += stats.errorCount;
    }
    {
        ReaderLock lock(*m_rwMutex);
        // A last comparison after the workers have ended catches damage that no reader came
        // across.
        if (ComputeTestBufferChecksum() != m_testBufferChecksum) {
            ++errors;
        }
    }
    WriteSuiteErrorLine("");
    if (errors == 0) {
        WriteSuiteErrorLine("");
        return;
    }
    TEST_CHECK(false, "Multiple threads test");
}

// The test thread upgrades its read lock as the task does: the analysis cannot follow that.
void TEST_QorRWMutex::DeadlockTest() QOR_NO_THREAD_SAFETY_ANALYSIS
{
    // One task and one thread object serve all 50 iterations, so the flag and the thread must be
    // back in their starting state at the end of each.
    const boost::shared_ptr<DeadlockTestTask> task(new DeadlockTestTask);
    const boost::shared_ptr<Thread> thread = Thread::Create("RWMutex Deadlock Test");
    for (int iteration = 0; iteration < 50; ++iteration) {
        // Taken before the thread starts, so the task meets a mutex that already has a reader.
        ReaderLock reader(task->m_rwMutex);
        thread->Start(task, Elapse(0));
        // Spins without sleeping, as the test was written; a yield lets a loaded machine go on.
        while (!task->m_bReaderLocked) {
            std::this_thread::yield();
        }
        // Both threads hold read locks by now, so this request competes with the task's own
        // upgrade.
        WriterLock writer(task->m_rwMutex);
        QorSleep(10, Elapse::Milliseconds, false);
        // The read lock goes while the write lock is still held, the opposite order to the task's.
        reader.Release();
        writer.Release();
        // The thread is started again in the next iteration, so it must have ended first.
        thread->WaitForState(Thread::eTHREAD_NOT_RUNNING);
        // Cleared after the task has ended; otherwise the next iteration would pass the spin
        // before the task holds its read lock.
        task->m_bReaderLocked = false;
    }
}
