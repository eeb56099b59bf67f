// LogFileMutex.cpp - the log file's named mutex and its bounded scope lock.
#include "Log/LogFileMutex.h"


#include <algorithm>

// A mutex named after the file's path, and a scope lock that waits for it a limited time and
// releases it only if it was obtained.
LogFileMutex::LogFileMutex(const std::string& path) : m_mutex(NameOf(path)) {}

std::string LogFileMutex::NameOf(const std::string& path)
{
    std::string name = path;
    // Both spellings of a separator must give the same mutex.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

LogFileLock::LogFileLock(const boost::shared_ptr<LogFileMutex>& mutex) : m_mutex(mutex), m_held(false)
{
    if (m_mutex && m_mutex->IsValid()) {
        const std::uint32_t result = m_mutex->m_mutex.Wait(sWAIT_MILLISECONDS).result;
        // An abandoned mutex, whose owner ended without releasing it, now belongs to this waiter
        // and must be released too.
        m_held = result == Qor::Platform::WAIT_OBJECT_0 || result == Qor::Platform::WAIT_ABANDONED;
    }
}

LogFileLock::~LogFileLock()
{
    if (m_held) {
        m_mutex->m_mutex.Release();
    }
}
