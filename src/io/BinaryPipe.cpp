// BinaryPipe.cpp - the ring buffer between threads and its waits.
//
// A waiter counts itself before it releases the lock, and a side that adds bytes (or room) posts
// once for one counted waiter, lowering the count. Every wait ends under the lock and gives back
// what it counted: a waiter that was not posted for lowers the count itself, or, when a post was
// already made for it, takes that post back. The semaphores thus never hold a stale post, and a
// waiter that wakes without its bytes waits again until its own deadline.
#include "Infrastructure/QorCore/BinaryPipe.h"

#include "Infrastructure/QorCore/IOErrors.h"
#include "Infrastructure/QorCore/Time.h"
#include "Platform/CancellationDisabled.h"
#include "Threads/UnboundedWait.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace Qor {
namespace Core {

namespace {

const char* const kREAD_LOG_NAME = "Qor.Core.BinaryPipe.Read";
const char* const kWRITE_LOG_NAME = "Qor.Core.BinaryPipe.Write";
const char* const kSKIP_LOG_NAME = "Qor.Core.BinaryPipe.Skip";

typedef std::chrono::steady_clock Clock;

bool IsNonBlocking(const Elapse& timeout) { return timeout == Elapse(0, Elapse::Seconds); }

// The end of a wait of `timeout` from now; the unbounded wait has none.
class Deadline {
public:
    explicit Deadline(const Elapse& timeout)
        : m_unbounded(IsUnboundedWait(timeout)),
          m_end(Clock::now() + std::chrono::nanoseconds(m_unbounded ? 0 : std::max<int64>(timeout.GetRawTimerTicks(), 0) * 100))
    {
    }

    // The time left in whole milliseconds, rounded up and at most 2^31 ms a turn; false once it passed.
    bool Remaining(Elapse& left) const
    {
        if (m_unbounded) {
            left = UnboundedWait();
            return true;
        }
        const auto now = Clock::now();
        if (now >= m_end) {
            return false;
        }
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(m_end - now).count();
        left = Elapse(static_cast<int64>(std::min<decltype(ms)>(ms, 2147483647)), Elapse::Milliseconds);
        return true;
    }

private:
    bool m_unbounded;
    Clock::time_point m_end;
};

std::string Bytes(uint64 count) { return std::to_string(count) + " bytes"; }

} // namespace

// One wait on a semaphore with the pipe's lock released. It counts the waiter (and the bytes it
// still wants to write) while it waits and gives them back on every way out, a cancellation too.
class BinaryPipe::Wait {
public:
    Wait(BinaryPipe& pipe, Lock& lock, Semaphore& semaphore, std::int32_t& waiting, uint64 pendingBytes)
        : m_pipe(pipe), m_lock(lock), m_semaphore(semaphore), m_waiting(waiting), m_pendingBytes(pendingBytes)
    {
    }
    ~Wait()
    {
        if (m_counted) {
            Finish();
        }
    }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    // The caller's lock is released for the wait and held again when this returns.
    void For(const Elapse& span) QOR_NO_THREAD_SAFETY_ANALYSIS
    {
        ++m_waiting;
        m_pipe.m_pendingBytes += m_pendingBytes;
        m_counted = true;
        m_lock.Release();
        m_posted = m_semaphore.TimedWait(span);
        Finish();
    }

private:
    void Finish()
    {
        Platform::CancellationDisabled noCancel;
        m_lock.Reset(m_pipe.m_mutex, UnboundedWait());
        m_counted = false;
        m_pipe.m_pendingBytes -= m_pendingBytes;
        if (!m_posted) {
            if (m_waiting > 0) {
                --m_waiting;
            } else {
                m_semaphore.TryWait(); // the post made for this waiter after its time ran out
            }
        }
    }

    BinaryPipe& m_pipe;
    Lock& m_lock;
    Semaphore& m_semaphore;
    std::int32_t& m_waiting;
    const uint64 m_pendingBytes;
    bool m_counted = false;
    bool m_posted = false;
};

BinaryPipe::BinaryPipe(uint64 size, const Elapse& readTimeout, const Elapse& writeTimeout)
    : m_size(size == 0 ? DEFAULT_BUFFER_SIZE : size), m_readIndex(0), m_writeIndex(0), m_held(0), m_room(0), m_data(0),
      m_writeTimeout(writeTimeout), m_readTimeout(readTimeout), m_waitingReaders(0), m_waitingWriters(0),
      m_pendingBytes(0), m_closed(false)
{
    m_buffer.reset(new unsigned char[m_size]);
}

BinaryPipe::~BinaryPipe() = default;

void BinaryPipe::SetReadTimeout(const Elapse& timeout)
{
    Lock lock(m_mutex, UnboundedWait());
    m_readTimeout = timeout;
}

void BinaryPipe::SetWriteTimeout(const Elapse& timeout)
{
    Lock lock(m_mutex, UnboundedWait());
    m_writeTimeout = timeout;
}

void BinaryPipe::Wake(Semaphore& semaphore, std::int32_t& waiting)
{
    if (waiting > 0) {
        --waiting;
        semaphore.Post(1);
    }
}

void BinaryPipe::Put(const unsigned char* bytes, uint64 count)
{
    const uint64 first = std::min(count, m_size - m_writeIndex);
    std::memcpy(m_buffer.get() + m_writeIndex, bytes, first);
    std::memcpy(m_buffer.get(), bytes + first, count - first);
    m_writeIndex = (m_writeIndex + count) % m_size;
    m_held += count;
    Wake(m_data, m_waitingReaders);
}

void BinaryPipe::Take(unsigned char* bytes, uint64 count)
{
    if (bytes != nullptr) {
        const uint64 first = std::min(count, m_size - m_readIndex);
        std::memcpy(bytes, m_buffer.get() + m_readIndex, first);
        std::memcpy(bytes + first, m_buffer.get(), count - first);
    }
    m_readIndex = (m_readIndex + count) % m_size;
    m_held -= count;
    Wake(m_room, m_waitingWriters);
}

void BinaryPipe::PassOnToReaders()
{
    if (m_held > 0) {
        Wake(m_data, m_waitingReaders);
    }
}

bool BinaryPipe::AwaitBytes(Lock& lock, const Elapse& timeout)
{
    const Deadline deadline(timeout);
    Elapse left;
    while (m_held == 0 && !m_closed) {
        if (!deadline.Remaining(left)) {
            return false;
        }
        Wait(*this, lock, m_data, m_waitingReaders, 0).For(left);
    }
    return true;
}

bool BinaryPipe::AwaitRoom(Lock& lock, const Elapse& timeout, uint64 pendingBytes)
{
    const Deadline deadline(timeout);
    Elapse left;
    while (Room() == 0 && !m_closed) {
        if (!deadline.Remaining(left)) {
            return false;
        }
        Wait(*this, lock, m_room, m_waitingWriters, pendingBytes).For(left);
    }
    return true;
}

bool BinaryPipe::Open()
{
    Lock lock(m_mutex, UnboundedWait());
    if (m_closed) {
        // Bytes that waiting writers still want to put in stay theirs to count down.
        m_readIndex = 0;
        m_writeIndex = 0;
        m_held = 0;
        m_closed = false;
        while (m_waitingWriters > 0) {
            Wake(m_room, m_waitingWriters);
        }
    }
    return true;
}

void BinaryPipe::Close()
{
    {
        Lock lock(m_mutex, UnboundedWait());
        m_closed = true;
        while (m_waitingReaders > 0) {
            Wake(m_data, m_waitingReaders);
        }
        while (m_waitingWriters > 0) {
            Wake(m_room, m_waitingWriters);
        }
        if (m_pendingBytes == 0) {
            return;
        }
    }
    const auto start = Clock::now();
    do {
        QorSleep(Elapse(100, Elapse::Milliseconds), false);
        Lock lock(m_mutex, UnboundedWait());
        if (m_pendingBytes == 0) {
            return;
        }
    } while (Clock::now() - start < std::chrono::seconds(10));
}

int BinaryPipe::Read()
{
    Lock lock(m_mutex, UnboundedWait());
    if (m_held == 0 && !m_closed) {
        const Elapse timeout = m_readTimeout;
        if (IsNonBlocking(timeout)) {
            return -2;
        }
        AwaitBytes(lock, timeout);
    }
    if (m_held > 0) {
        unsigned char byte = 0;
        Take(&byte, 1);
        PassOnToReaders();
        return byte;
    }
    if (m_closed) {
        return -1;
    }
    lock.Release();
    IOTimeout("Read", "1 byte").RaiseError(QOR_CODE_CONTEXT(), kREAD_LOG_NAME);
    return -1;
}

int64 BinaryPipe::Read(void* buffer, int64 count)
{
    if (count < 1) {
        return 0;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    const auto wanted = static_cast<uint64>(count);
    Lock lock(m_mutex, UnboundedWait());
    const Elapse timeout = m_readTimeout;
    const bool nonBlocking = IsNonBlocking(timeout);
    uint64 moved = 0;
    while (moved < wanted) {
        if (m_held == 0 && !m_closed) {
            if (nonBlocking) {
                break;
            }
            AwaitBytes(lock, timeout);
        }
        if (m_held == 0) {
            break;
        }
        const uint64 step = std::min(m_held, wanted - moved);
        Take(out + moved, step);
        moved += step;
    }
    PassOnToReaders();
    if (moved > 0) {
        return static_cast<int64>(moved);
    }
    if (m_closed) {
        return -1;
    }
    if (nonBlocking) {
        return -2;
    }
    lock.Release();
    IOTimeout("Read", Bytes(wanted)).RaiseError(QOR_CODE_CONTEXT(), kREAD_LOG_NAME);
    return -1;
}

bool BinaryPipe::Skip(uint64 count)
{
    if (count == 0) {
        return true;
    }
    Lock lock(m_mutex, UnboundedWait());
    const Elapse timeout = m_readTimeout;
    const bool nonBlocking = IsNonBlocking(timeout);
    uint64 skipped = 0;
    while (skipped < count) {
        if (m_held == 0 && !m_closed) {
            if (nonBlocking) {
                lock.Release();
                IOTimeout("Skip", Bytes(count) + ", non-blocking read mode").RaiseError(QOR_CODE_CONTEXT(), kSKIP_LOG_NAME);
                return false;
            }
            AwaitBytes(lock, timeout);
        }
        if (m_held == 0) {
            if (m_closed) {
                return false;
            }
            lock.Release();
            IOTimeout("Skip", Bytes(count)).RaiseError(QOR_CODE_CONTEXT(), kSKIP_LOG_NAME);
            return false;
        }
        const uint64 step = std::min(m_held, count - skipped);
        Take(nullptr, step);
        skipped += step;
    }
    PassOnToReaders();
    return true;
}

uint64 BinaryPipe::AvailableBytes()
{
    Lock lock(m_mutex, UnboundedWait());
    return m_held + m_pendingBytes;
}

void BinaryPipe::Write(unsigned char byte) { Write(&byte, 1); }

void BinaryPipe::Write(const void* buffer, uint64 count)
{
    if (count == 0) {
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    Lock lock(m_mutex, UnboundedWait());
    if (m_closed) {
        lock.Release();
        IOWriteToClosedPipe().RaiseError(QOR_CODE_CONTEXT(), kWRITE_LOG_NAME);
        return;
    }
    const Elapse timeout = m_writeTimeout;
    const bool nonBlocking = IsNonBlocking(timeout);
    // One byte and a block differ only in the texts of their time-outs.
    const std::string asked = count == 1 ? std::string("1 byte") : Bytes(count) + ", ";
    uint64 put = 0;
    while (put < count) {
        if (Room() == 0 && !m_closed) {
            if (nonBlocking) {
                lock.Release();
                const std::string info = count == 1 ? asked + ", non-blocking write mode"
                                                    : asked + Bytes(put) + " sent, non-blocking mode";
                IOTimeout("Write", info).RaiseError(QOR_CODE_CONTEXT(), kWRITE_LOG_NAME);
                return;
            }
            AwaitRoom(lock, timeout, count - put);
        }
        if (m_closed) {
            lock.Release();
            IOPendingWriteToPipeAborted(count - put).RaiseWarning(QOR_CODE_CONTEXT(), kWRITE_LOG_NAME);
            return;
        }
        if (Room() == 0) {
            lock.Release();
            IOTimeout("Write", count == 1 ? asked : asked + Bytes(put) + " sent").RaiseError(QOR_CODE_CONTEXT(), kWRITE_LOG_NAME);
            return;
        }
        const uint64 step = std::min(Room(), count - put);
        Put(bytes + put, step);
        put += step;
    }
}

void BinaryPipe::Flush() {}

} // namespace Core
} // namespace Qor
