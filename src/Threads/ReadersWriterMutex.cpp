// ReadersWriterMutex.cpp - readers and a writer counted per thread under one condition.
#include "Infrastructure/QorCore/ReadersWriterMutex.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Platform/Clock.h"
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
        m_end = span > std::numeric_limits<int64>::max() - m_end ? std::numeric_limits<int64>::max() : m_end + span;
    }

    Elapse TimeLeft() const { return Elapse(m_end - Now(), Elapse::Ticks); }

private:
    static int64 Now() { return Platform::MonotonicNanoseconds() / 100; }

    int64 m_end;
};

} // namespace

ReadersWriterMutex::ReadersWriterMutex(TraceCallback callback)
    : m_condition(true), m_writer(0, 0), m_waitingWriters(0), m_waitingReaders(0), m_callback(callback)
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

bool ReadersWriterMutex::PrivateTryWaitReaderLock()
{
    const std::uint32_t threadId = Thread::GetCurrentId();
    if (m_writer.second > 0 && m_writer.first != threadId) {
        return false;
    }
    const Readers::iterator it = m_readers.find(threadId);
    if (it != m_readers.end()) {
        ++it->second;
        return true;
    }
    if (m_writer.second == 0 && m_waitingWriters >= 1) {
        CallLogger("RLB", "ReaderLock broadcast writers");
        m_condition.Broadcast();
        return false;
    }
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
    if (m_readerThreads.size() > 1 || (m_readerThreads.size() == 1 && m_readerThreads.count(threadId) == 0)) {
        return false;
    }
    m_writer = Writer(threadId, 1);
    return true;
}

bool ReadersWriterMutex::StepOutOfReaders(std::uint32_t threadId) { return m_readerThreads.erase(threadId) > 0; }

void ReadersWriterMutex::WaitReaderLock()
{
    const Lock lock(m_condition, UnboundedWait());
    ++m_waitingReaders;
    CallLogger("RW>", "WaitReaderLock started");
    while (!PrivateTryWaitReaderLock()) {
        m_condition.Wait();
    }
    --m_waitingReaders;
    CallLogger("RW+", "WaitReaderLock succeeded");
}

bool ReadersWriterMutex::TimedWaitReaderLock(const Elapse& timeout)
{
    const Lock lock(m_condition, UnboundedWait());
    const Deadline deadline(timeout);
    ++m_waitingReaders;
    CallLogger("RT>", "TimedWaitReaderLock started");
    while (!PrivateTryWaitReaderLock()) {
        if (!m_condition.TimedWait(deadline.TimeLeft())) {
            --m_waitingReaders;
            if (PrivateTryWaitReaderLock()) {
                CallLogger("RT+", "TimedWaitReaderLock succeeded");
                return true;
            }
            CallLogger("RT<", "TimedWaitReaderLock failed");
            return false;
        }
    }
    --m_waitingReaders;
    CallLogger("RT+", "TimedWaitReaderLock succeeded");
    return true;
}

bool ReadersWriterMutex::TryWaitReaderLock()
{
    const Lock lock(m_condition, UnboundedWait());
    const bool granted = PrivateTryWaitReaderLock();
    if (granted) {
        CallLogger("RY+", "TryWaitReaderLock succeeded");
    }
    return granted;
}

void ReadersWriterMutex::ReaderUnlock()
{
    const Lock lock(m_condition, UnboundedWait());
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
    m_readerThreads.erase(it->first);
    m_readers.erase(it);
    CallLogger("RL-", "ReaderUnlock");
    if (m_waitingWriters > 0) {
        CallLogger("RUB", "ReaderUnlock broadcast writers");
        m_condition.Broadcast();
    }
}

void ReadersWriterMutex::WaitWriterLock()
{
    const Lock lock(m_condition, UnboundedWait());
    const std::uint32_t threadId = Thread::GetCurrentId();
    ++m_waitingWriters;
    CallLogger("WW>", "WaitWriterLock started");
    if (!PrivateTryWaitWriterLock()) {
        const bool steppedOut = StepOutOfReaders(threadId);
        do {
            m_condition.Wait();
        } while (!PrivateTryWaitWriterLock());
        if (steppedOut) {
            m_readerThreads.insert(threadId);
        }
    }
    --m_waitingWriters;
    CallLogger("WW+", "WaitWriterLock succeeded");
}

bool ReadersWriterMutex::TimedWaitWriterLock(const Elapse& timeout)
{
    const Lock lock(m_condition, UnboundedWait());
    const std::uint32_t threadId = Thread::GetCurrentId();
    const Deadline deadline(timeout);
    ++m_waitingWriters;
    CallLogger("WT>", "TimedWaitWriterLock started");
    if (PrivateTryWaitWriterLock()) {
        --m_waitingWriters;
        CallLogger("WT+", "TimedWaitWriterLock succeeded");
        return true;
    }
    bool steppedOut = StepOutOfReaders(threadId);
    for (;;) {
        const bool woken = m_condition.TimedWait(deadline.TimeLeft());
        if (steppedOut) {
            m_readerThreads.insert(threadId);
            steppedOut = false;
        }
        if (!woken) {
            break;
        }
        if (PrivateTryWaitWriterLock()) {
            --m_waitingWriters;
            CallLogger("WT+", "TimedWaitWriterLock succeeded");
            return true;
        }
    }
    --m_waitingWriters;
    if (PrivateTryWaitWriterLock()) {
        CallLogger("WT+", "TimedWaitWriterLock succeeded");
        return true;
    }
    CallLogger("WT<", "TimedWaitWriterLock failed");
    if (m_waitingWriters <= 0 && m_writer.second == 0) {
        CallLogger("WBR", "TimedWaitWriterLock broadcast readers");
        m_condition.Broadcast();
    }
    return false;
}

bool ReadersWriterMutex::TryWaitWriterLock()
{
    const Lock lock(m_condition, UnboundedWait());
    const bool granted = PrivateTryWaitWriterLock();
    if (granted) {
        CallLogger("WY+", "TryWaitWriterLock succeeded");
    }
    return granted;
}

void ReadersWriterMutex::WriterUnlock()
{
    const Lock lock(m_condition, UnboundedWait());
    const std::uint32_t threadID = Thread::GetCurrentId();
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
    if (m_writer.second == 0 && (m_waitingWriters > 0 || m_waitingReaders > 0)
        && (m_waitingReaders > 0 || m_readerThreads.count(threadID) == 0)) {
        CallLogger("WB*", "WriterUnlock broadcast all");
        m_condition.Broadcast();
    }
}

ReaderLock::ReaderLock(const ReadersWriterMutex& mutex) : ReaderLock(&mutex) {}

ReaderLock::ReaderLock(const ReadersWriterMutex* mutex) : m_rwMutex(const_cast<ReadersWriterMutex*>(mutex))
{
    if (!m_rwMutex) {
        AssertFailed("m_rwMutex != 0", QOR_CODE_CONTEXT());
        return;
    }
    m_rwMutex->WaitReaderLock();
}

ReaderLock::~ReaderLock() { Release(); }

void ReaderLock::Release()
{
    if (m_rwMutex) {
        m_rwMutex->ReaderUnlock();
        m_rwMutex = nullptr;
    }
}

void ReaderLock::Reset(const ReadersWriterMutex& mutex)
{
    if (&mutex == m_rwMutex) {
        return;
    }
    Release();
    ReadersWriterMutex* next = const_cast<ReadersWriterMutex*>(&mutex);
    next->WaitReaderLock();
    m_rwMutex = next;
}

WriterLock::WriterLock(const ReadersWriterMutex& mutex) : WriterLock(&mutex) {}

WriterLock::WriterLock(const ReadersWriterMutex* mutex) : m_rwMutex(const_cast<ReadersWriterMutex*>(mutex))
{
    if (!m_rwMutex) {
        AssertFailed("m_rwMutex != 0", QOR_CODE_CONTEXT());
        return;
    }
    m_rwMutex->WaitWriterLock();
}

WriterLock::~WriterLock() { Release(); }

void WriterLock::Release()
{
    if (m_rwMutex) {
        m_rwMutex->WriterUnlock();
        m_rwMutex = nullptr;
    }
}

void WriterLock::Reset(const ReadersWriterMutex& mutex)
{
    if (&mutex == m_rwMutex) {
        return;
    }
    Release();
    ReadersWriterMutex* next = const_cast<ReadersWriterMutex*>(&mutex);
    next->WaitWriterLock();
    m_rwMutex = next;
}

} // namespace Core
} // namespace Qor
