// ReadersWriterMutex.cpp - readers and a writer counted per thread under one condition.
#include "Infrastructure/QorCore/ReadersWriterMutex.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Platform/Clock.h"
#include "Threads/ReadersWriterFastPath.h"
#include "Threads/ReadersWriterProbe.h"
#include "Threads/UnboundedWait.h"

#include <limits>

namespace Qor {
namespace Core {

namespace {

// The end of a timed wait on the monotonic clock, in 100 ns ticks.
class Deadline {
public:
    explicit Deadline(const Elapse& timeout) : m_end(Now())
    {
        const int64 span = timeout.GetRawTimerTicks();
        // Saturates at the largest tick count instead of overflowing: with m_end at 1,000, a span
        // above max - 1,000 gives max, while a span of 50 gives 1,050.
        m_end = span > std::numeric_limits<int64>::max() - m_end ? std::numeric_limits<int64>::max() : m_end + span;
    }

    // Measured afresh for each wait, so a thread woken early waits only for the remainder. The
    // result is negative once the end has passed.
    Elapse TimeLeft() const { return Elapse(m_end - Now(), Elapse::Ticks); }

private:
    static int64 Now() { return Platform::MonotonicNanoseconds() / 100; }

    int64 m_end;
};

// One thread counted among the waiters until it leaves, however its wait ends.
class WaitingCount {
public:
    // Changes the count without a lock of its own. Create it after the Lock on m_condition, so
    // that it is destroyed, and the count lowered, while that lock is still held.
    explicit WaitingCount(int& count) : m_count(count) { ++m_count; }
    WaitingCount(const WaitingCount&) = delete;
    WaitingCount& operator=(const WaitingCount&) = delete;
    ~WaitingCount() { Leave(); }

    void Leave()
    {
        // Callers leave early, before they trace the outcome; the flag keeps the destructor from
        // lowering the count a second time.
        if (m_counted) {
            --m_count;
            m_counted = false;
        }
    }

private:
    int& m_count;
    bool m_counted = true;
};

// A thread that waits for the write lock, out of the reader-thread set until it steps back in or
// its wait ends.
template <class Set> class SteppedOutReader {
public:
    // erase returns 0 for a thread that was not reading, and such a thread is never inserted
    // later. Stepping out lets two readers that both want to write get past each other: with 7 and
    // 9 reading, 7 steps out and waits, 9 finds only itself in the set and is granted. So another
    // thread may write while 7 waits, although 7 keeps its read count.
    SteppedOutReader(Set& readers, std::uint32_t threadId)
        : m_readers(readers), m_threadId(threadId), m_out(readers.erase(threadId) > 0)
    {
    }
    SteppedOutReader(const SteppedOutReader&) = delete;
    SteppedOutReader& operator=(const SteppedOutReader&) = delete;
    ~SteppedOutReader() { StepBackIn(); }

    void StepBackIn()
    {
        if (m_out) {
            m_readers.insert(m_threadId);
            m_out = false;
        }
    }

private:
    Set& m_readers;
    std::uint32_t m_threadId;
    bool m_out;
};

// Out of line, so that the untraced unlock that reports it needs no frame of its own.
__attribute__((noinline, cold)) void NoReadLockHeld() { AssertFailed("it != m_readers.end()", QOR_CODE_CONTEXT()); }

} // namespace

// The callback decides the mode for the object's whole life: without one, m_fast does all the
// locking and the counts here stay unused; with one, m_fast is null and m_condition guards them.
ReadersWriterMutex::ReadersWriterMutex(TraceCallback callback)
    : m_condition(true), m_writer(0, 0), m_waitingWriters(0), m_waitingReaders(0), m_callback(callback),
      m_fast(callback ? nullptr : new ReadersWriterFastPath)
{
    CallLogger("RWC", "ReadersWriterMutex constructor");
}

ReadersWriterMutex::~ReadersWriterMutex() { CallLogger("RWD", "ReadersWriterMutex destructor"); }

void ReadersWriterMutex::CallLogger(const char* code, const char* text) const
{
    if (m_callback) {
        m_callback(m_writer, m_readers, m_waitingWriters, m_waitingReaders, code, text);
    }
}

// Needs m_condition held. The order of the tests matters: another thread's write lock refuses
// everyone, a repeated read comes next, and only a new reader gives way to waiting writers.
bool ReadersWriterMutex::PrivateTryWaitReaderLock()
{
    const std::uint32_t threadId = Thread::GetCurrentId();
    if (m_writer.second > 0 && m_writer.first != threadId) {
        return false;
    }
    const Readers::iterator it = m_readers.find(threadId);
    // A repeated read is granted even while writers wait. Refusing it would deadlock, since those
    // writers wait for this very thread to stop reading.
    if (it != m_readers.end()) {
        ++it->second;
        return true;
    }
    // A write count above 0 here is this thread's own, so the writer may read despite waiting
    // writers. Otherwise the writers are woken to test again and the new reader is refused.
    if (m_writer.second == 0 && m_waitingWriters >= 1) {
        CallLogger("RLB", "ReaderLock broadcast writers");
        m_condition.Broadcast();
        return false;
    }
    // m_readers holds the nesting count and m_readerThreads the set that writers test. They differ
    // only while a reader waits for the write lock.
    m_readers[threadId] = 1;
    m_readerThreads.insert(threadId);
    return true;
}

bool ReadersWriterMutex::PrivateTryWaitWriterLock()
{
    const std::uint32_t threadId = Thread::GetCurrentId();
    if (m_writer.second != 0) {
        if (m_writer.first != threadId) {
            return false;
        }
        ++m_writer.second;
        return true;
    }
    // A sole reader may become the writer: with only 7 in the set, 7 is granted and 9 refused;
    // with 7 and 9 in it, both are refused.
    if (m_readerThreads.size() > 1 || (m_readerThreads.size() == 1 && m_readerThreads.count(threadId) == 0)) {
        return false;
    }
    m_writer = Writer(threadId, 1);
    return true;
}

void ReadersWriterMutex::WaitReaderLock()
{
    if (!m_fast) {
        TracedWaitReaderLock();
        return;
    }
    m_fast->WaitRead();
    Granted();
}

void ReadersWriterMutex::TracedWaitReaderLock()
{
    const Lock lock(m_condition, UnboundedWait());
    WaitingCount waiting(m_waitingReaders);
    CallLogger("RW>", "WaitReaderLock started");
    // A broadcast wakes readers and writers alike, so each woken thread must test again before it
    // goes on.
    while (!PrivateTryWaitReaderLock()) {
        m_condition.Wait();
    }
    waiting.Leave();
    CallLogger("RW+", "WaitReaderLock succeeded");
    Granted();
}

bool ReadersWriterMutex::TimedWaitReaderLock(const Elapse& timeout)
{
    if (m_fast) {
        return m_fast->TimedWaitRead(timeout) && (Granted(), true);
    }
    const Lock lock(m_condition, UnboundedWait());
    // Starts once the internal lock is held, so the time spent getting that lock does not count
    // against the timeout.
    const Deadline deadline(timeout);
    WaitingCount waiting(m_waitingReaders);
    CallLogger("RT>", "TimedWaitReaderLock started");
    while (!PrivateTryWaitReaderLock()) {
        if (!m_condition.TimedWait(deadline.TimeLeft())) {
            waiting.Leave();
            // One last test after the time ran out, as the state may have changed before this
            // thread had the internal lock back.
            if (!PrivateTryWaitReaderLock()) {
                CallLogger("RT<", "TimedWaitReaderLock failed");
                return false;
            }
            break;
        }
    }
    waiting.Leave();
    CallLogger("RT+", "TimedWaitReaderLock succeeded");
    Granted();
    return true;
}

bool ReadersWriterMutex::TryWaitReaderLock()
{
    if (m_fast) {
        return m_fast->TryRead() && (Granted(), true);
    }
    // Without limit only for the internal lock; the readers-writer lock itself is tested once, and
    // the thread is not counted as waiting.
    const Lock lock(m_condition, UnboundedWait());
    if (!PrivateTryWaitReaderLock()) {
        return false;
    }
    CallLogger("RY+", "TryWaitReaderLock succeeded");
    Granted();
    return true;
}

void ReadersWriterMutex::ReaderUnlock()
{
    if (!m_fast) {
        TracedReaderUnlock();
        return;
    }
    // Runs before the unlock, so also when the unlock then finds no read lock to give back.
    GaveBack();
    if (m_fast->ReadUnlock() != ReadersWriterFastPath::Unlocked::kDone) {
        NoReadLockHeld();
    }
}

void ReadersWriterMutex::TracedReaderUnlock()
{
    const Lock lock(m_condition, UnboundedWait());
    GaveBack();
    const Readers::iterator it = m_readers.find(Thread::GetCurrentId());
    if (it == m_readers.end()) {
        AssertFailed("it != m_readers.end()", QOR_CODE_CONTEXT());
        return;
    }
    if (it->second == 0) {
        AssertFailed("it->second > 0", QOR_CODE_CONTEXT());
        return;
    }
    if (--it->second > 0) {
        CallLogger("RL-", "ReaderUnlock");
        return;
    }
    // The set goes first, because it->first is read through the iterator that the next erase
    // invalidates.
    m_readerThreads.erase(it->first);
    m_readers.erase(it);
    CallLogger("RL-", "ReaderUnlock");
    // Waiting readers alone need no wake-up here: they wait for a writer to finish or to give up,
    // and a read unlock does neither.
    if (m_waitingWriters > 0) {
        CallLogger("RUB", "ReaderUnlock broadcast writers");
        m_condition.Broadcast();
    }
}

void ReadersWriterMutex::WaitWriterLock()
{
    if (m_fast) {
        m_fast->WaitWrite();
        GrantedWrite();
        return;
    }
    const Lock lock(m_condition, UnboundedWait());
    WaitingCount waiting(m_waitingWriters);
    CallLogger("WW>", "WaitWriterLock started");
    // The first test runs with the thread still in the set, so a sole reader is granted at once
    // without stepping out.
    if (!PrivateTryWaitWriterLock()) {
        SteppedOutReader<ReaderThreads> steppedOut(m_readerThreads, Thread::GetCurrentId());
        do {
            m_condition.Wait();
        } while (!PrivateTryWaitWriterLock());
        steppedOut.StepBackIn();
    }
    waiting.Leave();
    CallLogger("WW+", "WaitWriterLock succeeded");
    GrantedWrite();
}

bool ReadersWriterMutex::TimedWaitWriterLock(const Elapse& timeout)
{
    if (m_fast) {
        return m_fast->TimedWaitWrite(timeout) && (GrantedWrite(), true);
    }
    const Lock lock(m_condition, UnboundedWait());
    const Deadline deadline(timeout);
    WaitingCount waiting(m_waitingWriters);
    CallLogger("WT>", "TimedWaitWriterLock started");
    if (!PrivateTryWaitWriterLock()) {
        SteppedOutReader<ReaderThreads> steppedOut(m_readerThreads, Thread::GetCurrentId());
        bool woken;
        do {
            woken = m_condition.TimedWait(deadline.TimeLeft());
            steppedOut.StepBackIn(); // out of the set for the first wait only
        } while (woken && !PrivateTryWaitWriterLock());
        // The loop ends without a test when the time ran out, so the last one is made here. The
        // count is lowered first because TimedOutWriter must see only the other waiting writers.
        if (!woken) {
            waiting.Leave();
            if (!PrivateTryWaitWriterLock()) {
                TimedOutWriter();
                return false;
            }
        }
    }
    waiting.Leave();
    CallLogger("WT+", "TimedWaitWriterLock succeeded");
    GrantedWrite();
    return true;
}

void ReadersWriterMutex::TimedOutWriter()
{
    CallLogger("WT<", "TimedWaitWriterLock failed");
    // New readers were refused because this writer waited. If it was the last one and nobody
    // writes, no unlock need follow to wake them, so it is done here.
    if (m_waitingWriters <= 0 && m_writer.second == 0) {
        CallLogger("WBR", "TimedWaitWriterLock broadcast readers");
        m_condition.Broadcast();
    }
}

bool ReadersWriterMutex::TryWaitWriterLock()
{
    if (m_fast) {
        return m_fast->TryWrite() && (GrantedWrite(), true);
    }
    const Lock lock(m_condition, UnboundedWait());
    if (!PrivateTryWaitWriterLock()) {
        return false;
    }
    CallLogger("WY+", "TryWaitWriterLock succeeded");
    GrantedWrite();
    return true;
}

void ReadersWriterMutex::WriterUnlock()
{
    if (m_fast) {
        GaveBackWrite();
        const ReadersWriterFastPath::Unlocked outcome = m_fast->WriteUnlock();
        if (outcome == ReadersWriterFastPath::Unlocked::kNothingHeld) {
            AssertFailed("m_writer.second > 0", QOR_CODE_CONTEXT());
        } else if (outcome == ReadersWriterFastPath::Unlocked::kOtherThreadWrites) {
            AssertFailed("m_writer.first == threadID", QOR_CODE_CONTEXT());
        }
        return;
    }
    const Lock lock(m_condition, UnboundedWait());
    GaveBackWrite();
    const std::uint32_t threadID = Thread::GetCurrentId();
    // Tested before the owner, since m_writer.first keeps the last writer's id after the count has
    // dropped to 0.
    if (m_writer.second == 0) {
        AssertFailed("m_writer.second > 0", QOR_CODE_CONTEXT());
        return;
    }
    if (m_writer.first != threadID) {
        AssertFailed("m_writer.first == threadID", QOR_CODE_CONTEXT());
        return;
    }
    --m_writer.second;
    CallLogger("WL-", "WriterUnlock");
    // When only writers wait and this thread still reads, waking them is pointless, as its own
    // read lock would refuse them; its last ReaderUnlock broadcasts instead. Waiting readers can
    // be granted beside it, so they are woken in any case.
    if (m_writer.second == 0 && (m_waitingWriters > 0 || m_waitingReaders > 0)
        && (m_waitingReaders > 0 || m_readerThreads.count(threadID) == 0)) {
        CallLogger("WB*", "WriterUnlock broadcast all");
        m_condition.Broadcast();
    }
}

ReadersWriterWaiting WaitingThreads(const ReadersWriterMutex& mutex) QOR_NO_THREAD_SAFETY_ANALYSIS
{
    if (mutex.m_fast) {
        return mutex.m_fast->Waiting();
    }
    ReadersWriterMutex& traced = const_cast<ReadersWriterMutex&>(mutex);
    // Taken so that both counts come from the same moment; they may have changed by the time the
    // caller looks at them.
    const Lock lock(traced.m_condition, UnboundedWait());
    return ReadersWriterWaiting{traced.m_waitingReaders, traced.m_waitingWriters};
}

} // namespace Core
} // namespace Qor
