// BinaryStream.cpp - the default operations of the byte-stream interfaces and their chain events.
#include "Infrastructure/QorCore/BinaryStream.h"

#include "Infrastructure/QorCore/IOErrors.h"

namespace Qor {
namespace Core {

// Default behaviour for byte streams: block reads, writes and skips are built from the single-byte
// calls, so a concrete stream needs to supply only those. Each stream also keeps a list of
// listeners. InvalidateAllBufferedInput and FlushAllBufferedOutput broadcast an event to that
// list, and the event's Notify passes the caller's lock set on to each matching listener. The
// listeners are served before the stream takes its own locks, and the locks gathered on the way
// stay in the caller's set.
void BinaryInputStream::InvalidateBufferedInputEvent::Notify(NotificationListener& listener)
{
    // A downcast inside the listener subobject: it works although filters inherit it privately.
    if (auto* target = dynamic_cast<BinaryInputStream::Listener*>(&listener)) {
        target->InvalidateBufferedInput(m_locks);
    }
}

void BinaryOutputStream::FlushBufferedOutputEvent::Notify(NotificationListener& listener)
{
    if (auto* target = dynamic_cast<BinaryOutputStream::Listener*>(&listener)) {
        target->FlushBufferedOutput(m_locks, m_firstError);
    }
}

BinaryInputStream::BinaryInputStream() : m_listeners(NotificationSupport::eINSERTION_ORDER) {}

BinaryInputStream::~BinaryInputStream() = default;

void BinaryInputStream::Close() {}

int64 BinaryInputStream::Read(void* buffer, int64 count)
{
    // Zero and negative counts return before the buffer is touched.
    if (count < 1) {
        return 0;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    int64 stored = 0;
    try {
        while (stored < count) {
            const int byte = Read();
            if (byte < 0) {
                // With count 10 and the end after 4 bytes the result is 4; an end before the first
                // byte passes the negative value on.
                return stored == 0 ? byte : stored;
            }
            bytes[stored++] = static_cast<unsigned char>(byte);
        }
    } catch (const IOError& error) {
        // A failure before the first byte is the caller's to see; a later one keeps the bytes.
        if (stored == 0) {
            throw;
        }
        IOErrorDuringRead(static_cast<uint64>(count), static_cast<uint64>(stored), error.GetData(AlertInfo::sMESSAGE))
            .RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.BinaryInputStream");
    }
    return stored;
}

// On false, the bytes before the end have still been consumed.
bool BinaryInputStream::Skip(uint64 count)
{
    for (uint64 skipped = 0; skipped < count; ++skipped) {
        if (Read() < 0) {
            return false;
        }
    }
    return true;
}

void BinaryInputStream::AcquireReadLocks(StreamLockSet&) {}

void BinaryInputStream::InvalidateAllBufferedInput(StreamLockSet& locks)
{
    // Clearing comes first so that the set ends up with locks from this call only.
    locks.clear();
    if (m_listeners.HasListeners()) {
        InvalidateBufferedInputEvent event(locks);
        m_listeners.Broadcast(event);
    }
    AcquireReadLocks(locks);
}

void BinaryInputStream::AddListener(Listener& listener) { m_listeners.AddListener(listener); }

void BinaryInputStream::RemoveListener(Listener& listener) { m_listeners.RemoveListener(listener); }

BinaryOutputStream::BinaryOutputStream() : m_listeners(NotificationSupport::eINSERTION_ORDER) {}

BinaryOutputStream::~BinaryOutputStream() = default;

void BinaryOutputStream::Close() {}

void BinaryOutputStream::Write(const void* buffer, uint64 count)
{
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    for (uint64 i = 0; i < count; ++i) {
        Write(bytes[i]);
    }
}

void BinaryOutputStream::AcquireWriteLocks(StreamLockSet&) {}

void BinaryOutputStream::FlushAllBufferedOutput(StreamLockSet& locks)
{
    locks.clear();
    std::exception_ptr firstError;
    if (m_listeners.HasListeners()) {
        FlushBufferedOutputEvent event(locks, firstError);
        m_listeners.Broadcast(event);
    }
    AcquireWriteLocks(locks);
    // Flush runs after the broadcast, so it also covers the bytes that listeners have just written
    // down into this stream.
    Flush();
    // A listener's failure is held back until here, so it stops neither the other listeners nor
    // this stream's own flush.
    if (firstError) {
        std::rethrow_exception(firstError);
    }
}

void BinaryOutputStream::AddListener(Listener& listener) { m_listeners.AddListener(listener); }

void BinaryOutputStream::RemoveListener(Listener& listener) { m_listeners.RemoveListener(listener); }

} // namespace Core
} // namespace Qor
