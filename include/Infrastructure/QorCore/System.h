// System.h - the process-wide facts: product, process, host, operating system and thread names.
#pragma once

#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Qor {
namespace Platform {
template <class T> class ServiceSlot;
} // namespace Platform
namespace Core {

template <class T> class Global;

// The one System object is the entry "System" of the registry of globals: built first at load,
// destroyed at unload. The facts that are costly to learn are learned once at construction; the
// ids and the processor count are asked of the system on every call. Any thread may call any
// member; the text getters copy into the caller's string.
class QORCORE_API System {
public:
    // The registry's System, or null before the registry holds it and from the moment its removal
    // begins. While it is registered it gives code contexts their process, thread, host and system
    // facts. The removal waits (up to 2 s) for the calls already inside; a call made later through
    // a pointer read before it changes nothing (a getter leaves its string as it was).
    static System* Instance();

    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    void GetProductName(std::string& name);
    void GetProductVersion(std::string& version);
    void GetHostName(std::string& name);
    void GetOsName(std::string& name);
    // The executable's file name, or "Unknown".
    void GetProcessName(std::string& name);
    // The executable's folder, ending with a separator, or ".\" when it is unknown.
    void GetProcessPath(std::string& path);
    void SetProcessName(const std::string& name);
    void SetProcessPath(const std::string& path);

    std::uint32_t GetProcessId();
    // The id as unsigned decimal text.
    void GetProcessId(std::string& id);
    std::uint32_t GetCurrentThreadId();
    void GetCurrentThreadId(std::string& id);
    // The name the calling thread registered, or the empty string.
    void GetCurrentThreadName(std::string& name);
    // Registers the calling thread's name; a thread keeps the first name it registered.
    void SetCurrentThreadName(const std::string& name);
    std::uint32_t GetNumProcessors();

private:
    friend class Global<System>;
    friend class Platform::ServiceSlot<System>;
    System();

    // A registered name and the start time of the thread that registered it: Linux reuses thread
    // ids, so an entry whose start time differs from the current thread's belongs to a dead one.
    struct ThreadName {
        std::string name;
        std::uint64_t startTime;
    };

    std::string m_productName QOR_GUARDED_BY(m_lock);
    std::string m_productVersion QOR_GUARDED_BY(m_lock);
    // Learned at construction and never changed: read without the lock.
    std::string m_hostName;
    std::string m_osName;
    std::string m_processName QOR_GUARDED_BY(m_lock);
    std::string m_processPath QOR_GUARDED_BY(m_lock);
    std::unordered_map<std::uint32_t, ThreadName> m_threadNames QOR_GUARDED_BY(m_lock);
    ReadersWriterMutex m_lock;
};

} // namespace Core
} // namespace Qor
