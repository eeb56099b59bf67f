// ReadersWriterMutex.h - a lock with shared readers and one exclusive writer, and its scope locks.
#pragma once

#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Export.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Qor {
namespace Core {

// Many readers or one writer. Both locks are re-entrant per thread and counted: a thread gives
// back each lock it took, and only the thread that took a lock gives it back. The only reader may
// take the write lock (its read locks stay), the writer may take read locks, and a thread that
// reads nothing yet gives way to waiting writers. All state lives under one Condition; every
// waiter is woken by broadcast and tests again, so the order of waiting threads is not fixed.
// Unlocks by a thread without such a lock are reported as failed assertions and change nothing.
// Errors of the condition pass through. Thread-safe.
class QORCORE_API ReadersWriterMutex {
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

    void WaitReaderLock();
    // Waits at most `timeout` (the unbounded wait is a deadline 68 years away); true when taken.
    bool TimedWaitReaderLock(const Elapse& timeout);
    // Takes a read lock only when it can at once.
    bool TryWaitReaderLock();
    void ReaderUnlock();

    void WaitWriterLock();
    bool TimedWaitWriterLock(const Elapse& timeout);
    bool TryWaitWriterLock();
    void WriterUnlock();

private:
    bool PrivateTryWaitReaderLock();
    bool PrivateTryWaitWriterLock();
    // Steps the calling thread out of the reader-thread set while it waits for the write lock.
    bool StepOutOfReaders(std::uint32_t threadId);
    void CallLogger(const char* code, const char* text) const;

    Condition m_condition;
    Writer m_writer;
    Readers m_readers;
    int m_waitingWriters;
    int m_waitingReaders;
    std::unordered_set<std::uint32_t> m_readerThreads;
    TraceCallback m_callback;
};

// Holds a read lock of a ReadersWriterMutex for the length of a scope.
class QORCORE_API ReaderLock {
public:
    // Waits for a read lock. A null mutex is reported as the failed assertion "m_rwMutex != 0" and
    // nothing is held.
    explicit ReaderLock(const ReadersWriterMutex& mutex);
    explicit ReaderLock(const ReadersWriterMutex* mutex);
    ReaderLock(const ReaderLock&) = delete;
    ReaderLock& operator=(const ReaderLock&) = delete;
    ~ReaderLock();

    // Gives the read lock back; afterwards the destructor does nothing.
    void Release();
    // Nothing when `mutex` is the one held; otherwise releases the held one and waits for a read
    // lock of `mutex`.
    void Reset(const ReadersWriterMutex& mutex);

private:
    ReadersWriterMutex* m_rwMutex;
};

// Holds the write lock of a ReadersWriterMutex for the length of a scope; as ReaderLock.
class QORCORE_API WriterLock {
public:
    explicit WriterLock(const ReadersWriterMutex& mutex);
    explicit WriterLock(const ReadersWriterMutex* mutex);
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    ~WriterLock();

    void Release();
    void Reset(const ReadersWriterMutex& mutex);

private:
    ReadersWriterMutex* m_rwMutex;
};

} // namespace Core
} // namespace Qor
