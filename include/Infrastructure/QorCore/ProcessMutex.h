// ProcessMutex.h - the named lock shared by every process on the machine that uses the same name.
#pragma once

#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/Warning.h"

#include <string>

namespace Qor {
namespace Platform {
class NamedMutex;
}

namespace Core {

QOR_WARNING_CLASS(WaitAbandoned, "Acquired process lock named %1% after lock owner terminated before releasing lock");
QOR_ERROR_CLASS(WaitFailed, OSError, AlertInfo::eERROR,
                "Failed to acquire lock for process mutex named %1% due to following error: \n\n%2%");

// A re-entrant lock owned by a thread and shared by all processes that open the same name. The
// kernel object is named "Global\" + the name with every backslash replaced by a slash. The object
// is private to the user: another user's process cannot open it. When the owner ends holding it,
// the next taker gets it with the warning WaitAbandoned. The object holds no lock of its own.
class QOR_CAPABILITY("mutex") QORCORE_API ProcessMutex : public IMutex {
public:
    // Creates the named mutex, not owned, or opens it when it exists. A name the system refuses
    // leaves no mutex, reported as the failed assertion "m_hMutex != 0".
    explicit ProcessMutex(const std::string& name);
    // Does not unlock: a mutex still held is taken as abandoned once its owner thread ends.
    ~ProcessMutex() override;
    ProcessMutex(const ProcessMutex&) = delete;
    ProcessMutex& operator=(const ProcessMutex&) = delete;

    // The name given, with slashes in place of backslashes.
    const std::string& GetName() const { return m_name; }

    // Waits without limit for the unbounded wait, else within `timeout` or raises LockTimeout. A
    // failed wait raises WaitFailed with the system's text.
    void Lock(const Elapse& timeout) override QOR_ACQUIRE();
    // Polls without sleeping until taken or `timeout` passed; at least one attempt. An abandoned
    // mutex counts as taken, with the warning, so that one Unlock releases it.
    bool TryLock(const Elapse& timeout = Elapse(0)) override QOR_TRY_ACQUIRE(true);
    // Releases one level; a thread that does not hold it changes nothing.
    void Unlock() override QOR_RELEASE();

private:
    std::string m_name;
    Platform::NamedMutex* m_hMutex;
};

} // namespace Core
} // namespace Qor
