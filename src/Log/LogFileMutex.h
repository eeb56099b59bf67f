// LogFileMutex.h - the named mutex that keeps the appends of processes to one log file apart.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/NamedMutex.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

// The cross-process mutex of one log file, named by the file's path with every backslash turned
// into "/". Shared by pointer: the entries file holds one reference and each write another.
class QORCORE_INTERNAL LogFileMutex {
public:
    explicit LogFileMutex(const std::string& path);
    LogFileMutex(const LogFileMutex&) = delete;
    LogFileMutex& operator=(const LogFileMutex&) = delete;

    // False when no mutex could be made or opened (a name too long, no shared memory, another
    // user's object): then nothing can keep the processes apart.
    bool IsValid() const { return m_mutex.IsValid(); }
    // The kernel-object name of the path.
    static std::string NameOf(const std::string& path);

private:
    friend class LogFileLock;
    Qor::Platform::NamedMutex m_mutex;
};

// Waits up to 10000 ms for the mutex; on time-out the holder goes on without it. A mutex whose
// owner died holding it counts as taken, so it is released again.
class QORCORE_INTERNAL LogFileLock {
public:
    static constexpr std::uint32_t sWAIT_MILLISECONDS = 10000;

    explicit LogFileLock(const boost::shared_ptr<LogFileMutex>& mutex);
    ~LogFileLock();
    LogFileLock(const LogFileLock&) = delete;
    LogFileLock& operator=(const LogFileLock&) = delete;

    bool IsHeld() const { return m_held; }

private:
    boost::shared_ptr<LogFileMutex> m_mutex;
    bool m_held;
};
