// BinaryStream.h - the byte-stream interfaces, their chain events and their Boost Iostreams devices.
#pragma once

#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/Notification.h"
#include "Infrastructure/QorCore/Types.h"

#include <boost/iostreams/categories.hpp>
#include <boost/shared_ptr.hpp>

#include <exception>
#include <ios>
#include <set>
#include <type_traits>

namespace Qor {
namespace Core {

// The locks one chain operation collected: each entry a scope lock one stream took on its own
// Mutex with the unbounded wait, held until the set is cleared or destroyed.
typedef std::set<boost::shared_ptr<Lock>> StreamLockSet;

// A source of bytes. Read() gives a byte as 0 to 255, -1 at the end of the stream, or -2 when no
// byte can be had now though the stream has not ended. Streams are not copyable; the interface
// itself takes no locks.
class QORCORE_API BinaryInputStream {
public:
    // The part of a filter that is told when the stream below it drops its buffered input.
    class QORCORE_API Listener : public NotificationListener {
    public:
        // Passes the event on to the filters above, adds the filter's read lock to `locks` and
        // drops the filter's buffered input.
        virtual void InvalidateBufferedInput(StreamLockSet& locks) = 0;
    };

    // Calls InvalidateBufferedInput of every BinaryInputStream::Listener it is broadcast to.
    class QORCORE_API InvalidateBufferedInputEvent : public Notification {
    public:
        explicit InvalidateBufferedInputEvent(StreamLockSet& locks) : m_locks(locks) {}
        void Notify(NotificationListener& listener) override;

    private:
        StreamLockSet& m_locks;
    };

    // A Boost Iostreams source over the stream: read() gives Read(void*, int64)'s count, and -1
    // (the end of the character sequence) for -1, -2 or no byte at all.
    template <class Ch> class Source {
        static_assert(std::is_same<Ch, char>::value, "binary streams are read as char");

    public:
        typedef char char_type;
        typedef boost::iostreams::source_tag category;

        explicit Source(BinaryInputStream& stream) : m_stream(&stream) {}
        std::streamsize read(char* buffer, std::streamsize count)
        {
            const int64 result = m_stream->Read(buffer, count);
            return result > 0 ? static_cast<std::streamsize>(result) : -1;
        }

    private:
        BinaryInputStream* m_stream;
    };

    BinaryInputStream();
    BinaryInputStream(const BinaryInputStream&) = delete;
    BinaryInputStream& operator=(const BinaryInputStream&) = delete;
    virtual ~BinaryInputStream();

    // Does nothing here.
    virtual void Close();
    // Reads up to `count` bytes; returns the number stored, 0 for a count below 1, or -1 / -2 when
    // the first byte gave that. Here: Read() byte by byte. An IOError raised before any byte was
    // stored passes to the caller; one raised later becomes the warning IOErrorDuringRead
    // ("Qor.Core.BinaryInputStream") and the bytes stored so far are returned.
    virtual int64 Read(void* buffer, int64 count);
    virtual int Read() = 0;
    // Skips `count` bytes; false when the stream ended (or had no byte now) first. Here: Read().
    virtual bool Skip(uint64 count);
    // The number of bytes that can be read without waiting.
    virtual uint64 AvailableBytes() = 0;
    // Adds a scope lock on the stream's own Mutex to `locks`; does nothing here.
    virtual void AcquireReadLocks(StreamLockSet& locks);

    // Clears `locks`, makes every filter reading from this stream (directly or through other
    // filters, outermost first) drop its buffered input while adding its read lock, then adds this
    // stream's read lock. A filter's failure is a ListenerErrorOnNotification warning.
    void InvalidateAllBufferedInput(StreamLockSet& locks);

private:
    friend class BinaryInputStreamFilter;
    void AddListener(Listener& listener);
    void RemoveListener(Listener& listener);

    NotificationSupport m_listeners;
};

// A sink of bytes.
class QORCORE_API BinaryOutputStream {
public:
    // The part of a filter that is told when the stream below it must see every byte written.
    class QORCORE_API Listener : public NotificationListener {
    public:
        // Passes the event on to the filters above, adds the filter's write lock to `locks` and
        // writes the filter's buffered output down the chain. The first IOError of the chain is
        // stored in `firstError` (when it is empty) instead of leaving the handler.
        virtual void FlushBufferedOutput(StreamLockSet& locks, std::exception_ptr& firstError) = 0;
    };

    // Calls FlushBufferedOutput of every BinaryOutputStream::Listener it is broadcast to, with the
    // event's lock set and error slot.
    class QORCORE_API FlushBufferedOutputEvent : public Notification {
    public:
        FlushBufferedOutputEvent(StreamLockSet& locks, std::exception_ptr& firstError)
            : m_locks(locks), m_firstError(firstError)
        {
        }
        void Notify(NotificationListener& listener) override;

    private:
        StreamLockSet& m_locks;
        std::exception_ptr& m_firstError;
    };

    // A Boost Iostreams sink over the stream: write() calls Write(const void*, uint64) and returns
    // the count. It has no flush, so flushing a Boost stream does not flush this stream.
    template <class Ch> class Sink {
        static_assert(std::is_same<Ch, char>::value, "binary streams are written as char");

    public:
        typedef char char_type;
        typedef boost::iostreams::sink_tag category;

        explicit Sink(BinaryOutputStream& stream) : m_stream(&stream) {}
        std::streamsize write(const char* buffer, std::streamsize count)
        {
            if (count > 0) {
                m_stream->Write(buffer, static_cast<uint64>(count));
            }
            return count;
        }

    private:
        BinaryOutputStream* m_stream;
    };

    BinaryOutputStream();
    BinaryOutputStream(const BinaryOutputStream&) = delete;
    BinaryOutputStream& operator=(const BinaryOutputStream&) = delete;
    virtual ~BinaryOutputStream();

    // Does nothing here.
    virtual void Close();
    // Writes `count` bytes. Here: Write(unsigned char) for each byte in order.
    virtual void Write(const void* buffer, uint64 count);
    virtual void Write(unsigned char byte) = 0;
    virtual void Flush() = 0;
    // Adds a scope lock on the stream's own Mutex to `locks`; does nothing here.
    virtual void AcquireWriteLocks(StreamLockSet& locks);

    // Clears `locks`, makes every filter writing into this stream write its buffered output down
    // the chain (outermost first) while adding its write lock, adds this stream's write lock and
    // flushes this stream. The first IOError a filter raised is then rethrown; the locks stay in
    // `locks` all the same.
    void FlushAllBufferedOutput(StreamLockSet& locks);

private:
    friend class BinaryOutputStreamFilter;
    void AddListener(Listener& listener);
    void RemoveListener(Listener& listener);

    NotificationSupport m_listeners;
};

} // namespace Core
} // namespace Qor
