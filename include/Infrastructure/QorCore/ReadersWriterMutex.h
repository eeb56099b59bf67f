// ReadersWriterMutex.h - a lock with shared readers and one exclusive writer, and its scope locks.
#pragma once

#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Qor {
namespace Core {

class ReadersWriterFastPath;
struct ReadersWriterWaiting;

// Many readers or one writer. Both locks are re-entrant per thread and counted: a thread gives
// back each lock it took, and only the thread that took a lock gives it back. The only reader may
// take the write lock (its read locks stay), the writer may take read locks, and a thread that
// reads nothing yet gives way to waiting writers. A traced mutex keeps all state under one
// Condition and wakes every waiter by broadcast; an untraced one grants without a lock on one
// state word and wakes only threads that a change can grant: a refused new reader wakes the
// waiting writers only, and a reader refused again after a wake wakes nobody (so a timed upgrader
// waiting beside two or more refused readers is woken less often than on the traced mutex, where
// their broadcasts wake it). The order of waiting threads is not fixed.
// Unlocks by a thread without such a lock are reported as failed assertions and change nothing.
// Errors of the condition pass through. A thread cancelled while it waits gives back its place
// among the waiters. Thread-safe.
class QOR_CAPABILITY("mutex") QORCORE_API ReadersWriterMutex {
public:
    // The writing thread's id and its count of write locks (count 0: nobody writes; the id is
    // not cleared at release).
    typedef std::pair<std::uint32_t, std::uint32_t> Writer;
    // Each reading thread's id with its count of read locks.
    typedef std::unordered_map<std::uint32_t, std::uint32_t> Readers;
    // Told of every event with the whole state, the event's code and its text. It runs under the
    // mutex's internal lock (those of construction and destruction excepted), so it must not wait
    // for this mutex on another thread, and it must only read the state it is given.
    typedef void (*TraceCallback)(const Writer& writer, const Readers& readers, int waitingWriters,
                                  int waitingReaders, const char* code, const char* text);

    explicit ReadersWriterMutex(TraceCallback callback = nullptr);
    ReadersWriterMutex(const ReadersWriterMutex&) = delete;
    ReadersWriterMutex& operator=(const ReadersWriterMutex&) = delete;
    // Neither waits for nor checks holders.
    virtual ~ReadersWriterMutex();

    void WaitReaderLock() QOR_ACQUIRE_SHARED();
    // Waits at most `timeout` (the unbounded wait is a deadline 68 years away); true when taken.
    bool TimedWaitReaderLock(const Elapse& timeout) QOR_TRY_ACQUIRE_SHARED(true);
    // Takes a read lock only when it can at once.
    bool TryWaitReaderLock() QOR_TRY_ACQUIRE_SHARED(true);
    void ReaderUnlock() QOR_RELEASE_SHARED();

    void WaitWriterLock() QOR_ACQUIRE();
    bool TimedWaitWriterLock(const Elapse& timeout) QOR_TRY_ACQUIRE(true);
    bool TryWaitWriterLock() QOR_TRY_ACQUIRE(true);
    void WriterUnlock() QOR_RELEASE();

private:
    typedef std::unordered_set<std::uint32_t> ReaderThreads;

    // The traced read lock and unlock, out of the untraced paths' way.
    void TracedWaitReaderLock() QOR_ACQUIRE_SHARED();
    void TracedReaderUnlock() QOR_RELEASE_SHARED();
    bool PrivateTryWaitReaderLock() QOR_REQUIRES(m_condition);
    bool PrivateTryWaitWriterLock() QOR_REQUIRES(m_condition);
    // The end of a timed-out TimedWaitWriterLock: traces it and lets refused readers try again.
    void TimedOutWriter() QOR_REQUIRES(m_condition);
    void CallLogger(const char* code, const char* text) const QOR_REQUIRES(m_condition);
    // Whether an unlock may wait for the internal lock (and so reach a cancellation point).
    bool Traced() const { return m_callback != nullptr; }
    friend class ReaderLock;
    friend class WriterLock;
    friend ReadersWriterWaiting WaitingThreads(const ReadersWriterMutex& mutex);
    // Tell the analysis that the calling thread now holds, or no longer holds, a lock of this
    // mutex: the lock is the state under the condition's lock, not a system lock.
    void Granted() const QOR_ACQUIRE_SHARED() QOR_NO_THREAD_SAFETY_ANALYSIS {}
    void GrantedWrite() const QOR_ACQUIRE() QOR_NO_THREAD_SAFETY_ANALYSIS {}
    void GaveBack() const QOR_RELEASE_SHARED() QOR_NO_THREAD_SAFETY_ANALYSIS {}
    void GaveBackWrite() const QOR_RELEASE() QOR_NO_THREAD_SAFETY_ANALYSIS {}

    Condition m_condition;
    Writer m_writer QOR_GUARDED_BY(m_condition);
    Readers m_readers QOR_GUARDED_BY(m_condition);
    int m_waitingWriters QOR_GUARDED_BY(m_condition);
    int m_waitingReaders QOR_GUARDED_BY(m_condition);
    ReaderThreads m_readerThreads QOR_GUARDED_BY(m_condition);
    TraceCallback m_callback;
    // The lock of an untraced mutex; null when traced.
    std::unique_ptr<ReadersWriterFastPath> m_fast;
};

// Holds a read lock of a ReadersWriterMutex for the length of a scope.
class QOR_SCOPED_CAPABILITY QORCORE_API ReaderLock {
public:
    // Waits for a read lock. A null mutex is reported as the failed assertion "m_rwMutex != 0" and
    // nothing is held.
    explicit ReaderLock(const ReadersWriterMutex& mutex) QOR_ACQUIRE_SHARED(mutex);
    explicit ReaderLock(const ReadersWriterMutex* mutex) QOR_ACQUIRE_SHARED(mutex);
    ReaderLock(const ReaderLock&) = delete;
    ReaderLock& operator=(const ReaderLock&) = delete;
    ~ReaderLock() QOR_RELEASE();

    // Gives the read lock back; afterwards the destructor does nothing.
    void Release() QOR_RELEASE();
    // Nothing when `mutex` is the one held; otherwise releases the held one and waits for a read
    // lock of `mutex`.
    void Reset(const ReadersWriterMutex& mutex);

private:
    ReadersWriterMutex* m_rwMutex;
};

// Holds the write lock of a ReadersWriterMutex for the length of a scope; as ReaderLock.
class QOR_SCOPED_CAPABILITY QORCORE_API WriterLock {
public:
    explicit WriterLock(const ReadersWriterMutex& mutex) QOR_ACQUIRE(mutex);
    explicit WriterLock(const ReadersWriterMutex* mutex) QOR_ACQUIRE(mutex);
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock() QOR_RELEASE();

    void Release() QOR_RELEASE();
    void Reset(const ReadersWriterMutex& mutex);

private:
    ReadersWriterMutex* m_rwMutex;
};

} // namespace Core
} // namespace Qor
