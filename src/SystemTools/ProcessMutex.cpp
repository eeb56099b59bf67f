// ProcessMutex.cpp - the process mutex on the platform's named mutex.
#include "Infrastructure/QorCore/ProcessMutex.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/Time.h"
#include "Infrastructure/QorCore/WindowsErrorMessage.h"
#include "Platform/NamedMutex.h"
#include "Threads/WindowsWait.h"

#include <algorithm>
#include <cerrno>

namespace Qor {
namespace Core {

namespace {

// Locks across processes through a named mutex in the Global namespace, opened by the constructor
// and deleted by the destructor. Lock makes one wait of the full time-out and raises an error when
// it fails or runs out, while TryLock polls until its deadline and answers with a bool. Both take
// an abandoned mutex as acquired and raise a warning, so the caller owes an Unlock in that case
// too.
const char* const kLogName = "Qor.Core.ProcessMutex";

std::string StoredName(std::string name)
{
    // A backslash in a kernel object name ends the namespace prefix, so "a\b" is stored as "a/b"
    // before "Global\" goes in front.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

Platform::NamedMutex* OpenMutex(const std::string& kernelObjectName)
{
    Platform::NamedMutex* mutex = new Platform::NamedMutex(kernelObjectName);
    if (!mutex->IsValid()) {
        // The error is read before the object goes, and errno is set after the delete so that the
        // cleanup cannot overwrite it.
        const int error = mutex->CreationError();
        delete mutex;
        errno = error;
        return nullptr;
    }
    return mutex;
}

Platform::WaitOutcome WaitOn(Platform::NamedMutex* mutex, std::uint32_t milliseconds)
{
    return mutex != nullptr ? mutex->Wait(milliseconds) : Platform::WaitFailed(EBADF);
}

} // namespace

// m_hMutex is built from m_name, so m_name has to be declared, and thereby initialised, first.
ProcessMutex::ProcessMutex(const std::string& name)
    : m_name(StoredName(name)), m_hMutex(OpenMutex("Global\\" + m_name))
{
    QOR_ASSERT(m_hMutex != 0);
}

ProcessMutex::~ProcessMutex() { delete m_hMutex; }

// The lock is the kernel object's, which the analysis cannot follow.
void ProcessMutex::Lock(const Elapse& timeout) QOR_NO_THREAD_SAFETY_ANALYSIS
{
    QOR_ASSERT(m_hMutex != 0);
    const Platform::WaitOutcome outcome = WaitOn(m_hMutex, LockMilliseconds(timeout));
    switch (outcome.result) {
    case Platform::WAIT_OBJECT_0:
        return;
    case Platform::WAIT_ABANDONED:
        WaitAbandoned(m_name).RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
        return;
    case Platform::WAIT_TIMEOUT:
        LockTimeout(timeout.ToString()).RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        return;
    default:
        errno = outcome.error;
        WaitFailed(m_name, MSWindows::GetLastErrorMessage()).RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
        return;
    }
}

bool ProcessMutex::TryLock(const Elapse& timeout) QOR_NO_THREAD_SAFETY_ANALYSIS
{
    QOR_ASSERT(m_hMutex != 0);
    const Time deadline(timeout);
    // The time is checked after the attempt, so even a zero time-out gets one try.
    do {
        const Platform::WaitOutcome outcome = WaitOn(m_hMutex, 0);
        if (outcome.result == Platform::WAIT_OBJECT_0) {
            return true;
        }
        if (outcome.result == Platform::WAIT_ABANDONED) {
            WaitAbandoned(m_name).RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
            return true;
        }
    } while (deadline.TimeLeft() > Elapse(0));
    return false;
}

void ProcessMutex::Unlock() QOR_NO_THREAD_SAFETY_ANALYSIS
{
    QOR_ASSERT(m_hMutex != 0);
    if (m_hMutex != nullptr) {
        m_hMutex->Release();
    }
}

} // namespace Core
} // namespace Qor
