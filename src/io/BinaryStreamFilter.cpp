// BinaryStreamFilter.cpp - forwarding to the stream below and the filters' part in the chain events.
#include "Infrastructure/QorCore/BinaryStreamFilter.h"

#include "Infrastructure/QorCore/IOErrors.h"

namespace Qor {
namespace Core {

// Pass-through filters that hand each call to the stream they wrap and register with it as
// listeners, so that its chain events reach them. On an event a filter first broadcasts to its own
// listeners, then takes its locks, then deals with its own buffer; events therefore run from the
// outermost filter inwards. The wrapped stream is held by reference and must outlive the filter,
// whose destructor deregisters from it.
BinaryInputStreamFilter::BinaryInputStreamFilter(BinaryInputStream& source) : m_source(source)
{
    m_source.AddListener(*this);
}

BinaryInputStreamFilter::~BinaryInputStreamFilter() { m_source.RemoveListener(*this); }

void BinaryInputStreamFilter::Close() { m_source.Close(); }

int64 BinaryInputStreamFilter::Read(void* buffer, int64 count) { return m_source.Read(buffer, count); }

int BinaryInputStreamFilter::Read() { return m_source.Read(); }

bool BinaryInputStreamFilter::Skip(uint64 count) { return m_source.Skip(count); }

uint64 BinaryInputStreamFilter::AvailableBytes() { return m_source.AvailableBytes(); }

void BinaryInputStreamFilter::AcquireReadLocks(StreamLockSet&) {}

// Does nothing here because a plain filter holds no bytes; a buffering filter overrides it
// together with AcquireReadLocks.
void BinaryInputStreamFilter::DoBufferedInputInvalidation() {}

void BinaryInputStreamFilter::InvalidateBufferedInput(StreamLockSet& locks)
{
    if (m_listeners.HasListeners()) {
        InvalidateBufferedInputEvent event(locks);
        m_listeners.Broadcast(event);
    }
    // The locks come before the invalidation, which changes the buffer without locking for itself.
    AcquireReadLocks(locks);
    DoBufferedInputInvalidation();
}

BinaryOutputStreamFilter::BinaryOutputStreamFilter(BinaryOutputStream& target) : m_target(target)
{
    m_target.AddListener(*this);
}

BinaryOutputStreamFilter::~BinaryOutputStreamFilter() { m_target.RemoveListener(*this); }

void BinaryOutputStreamFilter::Close()
{
    std::exception_ptr failure;
    try {
        Flush();
    } catch (const IOError& error) {
        IOErrorDuringFlush(error.GetData(AlertInfo::sMESSAGE))
            .RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.BinaryOutputStreamFilter");
        failure = std::current_exception();
    }
    // The target is closed even when the flush failed with an IOError; that error is rethrown only
    // afterwards.
    m_target.Close();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void BinaryOutputStreamFilter::Write(const void* buffer, uint64 count) { m_target.Write(buffer, count); }

void BinaryOutputStreamFilter::Write(unsigned char byte) { m_target.Write(byte); }

void BinaryOutputStreamFilter::Flush() { m_target.Flush(); }

void BinaryOutputStreamFilter::AcquireWriteLocks(StreamLockSet&) {}

void BinaryOutputStreamFilter::DoOutputBufferFlush() {}

void BinaryOutputStreamFilter::FlushBufferedOutput(StreamLockSet& locks, std::exception_ptr& firstError)
{
    if (m_listeners.HasListeners()) {
        FlushBufferedOutputEvent event(locks, firstError);
        // Filters above must empty first: their bytes land in this filter's buffer, which the
        // flush below then passes on.
        m_listeners.Broadcast(event);
    }
    AcquireWriteLocks(locks);
    try {
        DoOutputBufferFlush();
    } catch (const IOError&) {
        // Only the first failure of the whole chain is kept; a later one leaves it in place.
        if (!firstError) {
            firstError = std::current_exception();
        }
    }
}

} // namespace Core
} // namespace Qor
