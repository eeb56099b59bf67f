// ReadersWriterLocks.cpp - the scope locks of the readers-writer mutex.
#include "Infrastructure/QorCore/ReadersWriterMutex.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Platform/CancellationDisabled.h"

namespace Qor {
namespace Core {

ReaderLock::ReaderLock(const ReadersWriterMutex& mutex) : ReaderLock(&mutex) {}

ReaderLock::ReaderLock(const ReadersWriterMutex* mutex) : m_rwMutex(const_cast<ReadersWriterMutex*>(mutex))
{
    if (!m_rwMutex) {
        AssertFailed("m_rwMutex != 0", QOR_CODE_CONTEXT());
        return;
    }
    m_rwMutex->WaitReaderLock();
}

ReaderLock::~ReaderLock()
{
    if (m_rwMutex && m_rwMutex->Traced()) {
        const Platform::CancellationDisabled noCancellation; // the traced unlock waits for its lock
        Release();
    } else {
        Release();
    }
}

// Gives back what the scope object holds, if anything, which the analysis cannot tell.
void ReaderLock::Release() QOR_NO_THREAD_SAFETY_ANALYSIS
{
    if (m_rwMutex) {
        m_rwMutex->ReaderUnlock();
        m_rwMutex = nullptr;
    }
}

// Switches the scope object to another mutex, which the analysis cannot express.
void ReaderLock::Reset(const ReadersWriterMutex& mutex) QOR_NO_THREAD_SAFETY_ANALYSIS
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

WriterLock::~WriterLock()
{
    if (m_rwMutex && m_rwMutex->Traced()) {
        const Platform::CancellationDisabled noCancellation; // the traced unlock waits for its lock
        Release();
    } else {
        Release();
    }
}

// Gives back what the scope object holds, if anything, which the analysis cannot tell.
void WriterLock::Release() QOR_NO_THREAD_SAFETY_ANALYSIS
{
    if (m_rwMutex) {
        m_rwMutex->WriterUnlock();
        m_rwMutex = nullptr;
    }
}

// Switches the scope object to another mutex, which the analysis cannot express.
void WriterLock::Reset(const ReadersWriterMutex& mutex) QOR_NO_THREAD_SAFETY_ANALYSIS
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
