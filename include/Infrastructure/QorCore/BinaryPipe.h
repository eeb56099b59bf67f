// BinaryPipe.h - an in-memory byte channel between threads, with read and write time-outs.
#pragma once

#include "Infrastructure/QorCore/BinaryStream.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/Semaphore.h"

#include <boost/shared_array.hpp>

#include <atomic>
#include <cstdint>

namespace Qor {
namespace Core {

// Bytes written on one side come out in order on the other through a ring buffer of fixed size.
// A reader waits for bytes and a writer for room, each at most its time-out, measured from the
// start of each wait to its deadline (a wake that brings nothing waits again for the rest); a
// time-out of 0 makes that side non-blocking. Closing wakes everyone: readers drain what is held,
// then see the end (-1); a writer waiting for room gives up with the warning
// IOPendingWriteToPipeAborted and returns normally, its unwritten bytes lost. Errors
// (IOWriteToClosedPipe, IOTimeout "Read"/"Write"/"Skip") are raised under "Qor.Core.BinaryPipe.Read",
// ".Write" and ".Skip". Any number of threads may read and write at once; a cancelled wait gives
// back what it counted. The destructor neither closes nor wakes: no thread may still be inside.
class QORCORE_API BinaryPipe : public BinaryOutputStream, public BinaryInputStream {
public:
    static const uint64 DEFAULT_BUFFER_SIZE = 2048;

    // A size of 0 is DEFAULT_BUFFER_SIZE. The pipe starts open and empty.
    explicit BinaryPipe(uint64 size = DEFAULT_BUFFER_SIZE, const Elapse& readTimeout = Elapse(60, Elapse::Seconds),
                        const Elapse& writeTimeout = Elapse(2147483647, Elapse::Seconds));
    ~BinaryPipe() override;

    // Reopens a closed pipe, dropping the bytes it still held; an open pipe stays as it is.
    bool Open();
    // Both parts. Waits (in 100 ms sleeps, at most about 10 s) for writers that were waiting to leave.
    void Close() override;
    bool IsOpen() const { return !m_closed.load(); }
    bool IsClosed() const { return m_closed.load(); }
    // Waits that have begun keep the time-out they started with.
    void SetReadTimeout(const Elapse& timeout);
    void SetWriteTimeout(const Elapse& timeout);

    // Moves up to `count` bytes, waiting whenever the pipe is empty; the bytes moved after a wait
    // that brought nothing or a close. Nothing moved: -2 when non-blocking, -1 when closed, else
    // IOTimeout ("Read", "<count> bytes").
    int64 Read(void* buffer, int64 count) override;
    // A byte; -2 when non-blocking and empty, -1 when closed and empty, else IOTimeout ("Read", "1 byte").
    int Read() override;
    // True once `count` bytes are dropped; false when the pipe closed empty first. IOTimeout when
    // empty and non-blocking or after a wait that brought nothing, also when some were dropped.
    bool Skip(uint64 count) override;
    // The bytes held plus those that waiting writers still want to put in.
    uint64 AvailableBytes() override;

    void Write(const void* buffer, uint64 count) override;
    void Write(unsigned char byte) override;
    // Does nothing.
    void Flush() override;

private:
    class Wait;

    uint64 Room() const { return m_size - m_held; }
    void Put(const unsigned char* bytes, uint64 count);
    void Take(unsigned char* bytes, uint64 count);
    // Lets one counted waiter of the kind go.
    void Wake(Semaphore& semaphore, std::int32_t& waiting);
    // Waits until the predicate holds, the pipe closes or `timeout` passed; false on time-out.
    bool AwaitBytes(Lock& lock, const Elapse& timeout);
    bool AwaitRoom(Lock& lock, const Elapse& timeout, uint64 pendingBytes);
    // Ends a read-side operation: the next counted reader may go when bytes remain.
    void PassOnToReaders();

    boost::shared_array<unsigned char> m_buffer;
    uint64 m_size;
    uint64 m_readIndex;
    uint64 m_writeIndex;
    uint64 m_held;
    mutable Mutex m_mutex;
    Semaphore m_room;
    Semaphore m_data;
    Elapse m_writeTimeout;
    Elapse m_readTimeout;
    std::int32_t m_waitingReaders;
    std::int32_t m_waitingWriters;
    uint64 m_pendingBytes;
    std::atomic<bool> m_closed;
};

} // namespace Core
} // namespace Qor
