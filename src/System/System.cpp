// System.cpp - the process-wide facts and the names of threads.
#include "Infrastructure/QorCore/System.h"

#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Platform/LoadOrder.h"
#include "Platform/ProcessInfo.h"
#include "Platform/ServiceSlot.h"
#include "Platform/UpwardCalls.h"
#include "System/KeptFacts.h"
#include "System/ProcessPath.h"

namespace Qor {
namespace Core {

namespace {

// Collects the process-wide facts when a System is built and hands them out through getters. An
// operation on stored facts first makes a SystemCall and, if refused, returns with the caller's
// string untouched; m_lock guards the names and the path that setters change. ProcessFactsProvider
// passes the facts on to code contexts, reusing the calling thread's kept copy while FactsVersion
// stands still, so a change to a kept fact must be followed by a Bump.
const char* const kDeletedSuffix = " (deleted)";

// The executable's file name, without the mark Linux adds once the file was replaced.
std::string ExecutableFileName()
{
    // The result still holds the folder: the constructor gives it to ProcessFolderOf and takes the
    // file name from it separately.
    std::string path = Platform::ExecutablePath();
    const std::string suffix(kDeletedSuffix);
    // The size test keeps the start position from wrapping below zero. "/opt/app (deleted)" has 18
    // characters and the suffix 10, so the compare starts at 8 and "/opt/app" remains.
    if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
        path.erase(path.size() - suffix.size());
    }
    return path;
}

// A call of an operation of the published System; see ServiceSlot.h for when it is refused.
using SystemCall = Platform::ServiceSlot<System>::Call;

// The published System gives code contexts their facts and queue reports the process name; found
// without the registry's lock, which every code context would otherwise take. A thread reads the
// facts again only after one of them changed.
class ProcessFactsProvider final : public Platform::ProcessFactsSource {
public:
    void Fill(Platform::ProcessFacts& facts) override
    {
        System* system = System::Instance();
        if (system == nullptr) {
            return;
        }
        // Must be read before the facts: if one changes during Read, the copy is kept under the
        // older count and the next Fill reads again. Read afterwards, the count could mark stale
        // facts as current.
        const std::uint64_t version = FactsVersion::Current();
        if (!TakeKeptFacts(facts, version)) {
            Read(*system, facts);
            KeepFacts(facts, version);
        }
    }
    void ProcessName(std::string& name) override
    {
        if (System* system = System::Instance()) {
            system->GetProcessName(name);
        }
    }

private:
    static void Read(System& system, Platform::ProcessFacts& facts)
    {
        system.GetProcessName(facts.processName);
        system.GetProcessId(facts.processId);
        system.GetCurrentThreadName(facts.threadName);
        system.GetCurrentThreadId(facts.threadId);
        system.GetOsName(facts.operatingSystem);
        system.GetHostName(facts.hostName);
    }
};

// The provider stores no System but looks it up on each call, so it can be published before one
// exists.
QOR_INIT_FUNCTION(HOOKS) void PublishProcessFacts()
{
    Platform::PublishProvider<Platform::ProcessFactsSource, ProcessFactsProvider>();
}

} // namespace

const char* const kFallbackProcessPath = ".\\";

std::string ProcessFolderOf(const std::string& executable)
{
    if (executable.empty()) {
        return kFallbackProcessPath;
    }
    // The inner PathName drops the file name; the outer one holds the rest, so that ForceAsDir can
    // end it as a folder.
    PathName folder(PathName(executable, PathName::NT).GetBaseAndBranch(), PathName::NT);
    folder.ForceAsDir();
    return static_cast<const std::string&>(folder);
}

System::System()
    : m_productName("QorCore"),
      m_productVersion("2.1.6"),
      m_hostName(Platform::HostName()),
      m_osName(Platform::OperatingSystemName()),
      m_processName("Unknown"),
      m_processPath(kFallbackProcessPath)
{
    const std::string executable = ExecutableFileName();
    m_processPath = ProcessFolderOf(executable);
    // With an unknown path the name stays "Unknown".
    if (!executable.empty()) {
        m_processName = PathName(executable, PathName::NT).GetLeafAndExt();
    }
    FactsVersion::Bump();
}

System::~System() { FactsVersion::Bump(); }

System* System::Instance() { return Platform::ServiceSlot<System>::Get(); }

void System::GetProductName(std::string& name)
{
    // A named local lasts until the return, and as it is declared before the lock, the lock is
    // released before the call ends.
    const SystemCall call(this);
    if (!call) {
        return;
    }
    ReaderLock lock(m_lock);
    name = m_productName;
}

void System::GetProductVersion(std::string& version)
{
    const SystemCall call(this);
    if (!call) {
        return;
    }
    ReaderLock lock(m_lock);
    version = m_productVersion;
}

void System::GetHostName(std::string& name)
{
    const SystemCall call(this);
    if (call) {
        // Needs no lock, as the host name is set in the constructor and no method here changes it.
        name = m_hostName;
    }
}

void System::GetOsName(std::string& name)
{
    const SystemCall call(this);
    if (call) {
        name = m_osName;
    }
}

void System::GetProcessName(std::string& name)
{
    const SystemCall call(this);
    if (!call) {
        return;
    }
    ReaderLock lock(m_lock);
    name = m_processName;
}

void System::GetProcessPath(std::string& path)
{
    const SystemCall call(this);
    if (!call) {
        return;
    }
    ReaderLock lock(m_lock);
    path = m_processPath;
}

void System::SetProcessName(const std::string& name)
{
    const SystemCall call(this);
    if (!call) {
        return;
    }
    {
        WriterLock lock(m_lock);
        m_processName = name;
    }
    // Follows the change on purpose: bumped first, a thread could read the new count with the old
    // name and keep that pair.
    FactsVersion::Bump();
}

void System::SetProcessPath(const std::string& path)
{
    const SystemCall call(this);
    if (!call) {
        return;
    }
    // No Bump follows, because the path is not among the facts that threads keep.
    WriterLock lock(m_lock);
    m_processPath = path;
}

std::uint32_t System::GetProcessId() { return Platform::ProcessId(); }

void System::GetProcessId(std::string& id) { FormatString(id, "%u", GetProcessId()); }

std::uint32_t System::GetCurrentThreadId() { return Thread::GetCurrentId(); }

void System::GetCurrentThreadId(std::string& id) { FormatString(id, "%u", GetCurrentThreadId()); }

void System::GetCurrentThreadName(std::string& name)
{
    const SystemCall call(this);
    if (!call) {
        return;
    }
    const std::uint64_t startTime = Platform::CurrentThreadStartTime();
    ReaderLock lock(m_lock);
    const auto it = m_threadNames.find(Thread::GetCurrentId());
    // Ids are reused, so the start time must match too: a new thread that gets the id of a named,
    // finished one has an empty name.
    if (it != m_threadNames.end() && it->second.startTime == startTime) {
        name = it->second.name;
    } else {
        name.clear();
    }
}

void System::SetCurrentThreadName(const std::string& name)
{
    const SystemCall call(this);
    if (!call) {
        return;
    }
    const std::uint32_t id = Thread::GetCurrentId();
    const std::uint64_t startTime = Platform::CurrentThreadStartTime();
    {
        WriterLock lock(m_lock);
        const auto it = m_threadNames.find(id);
        if (it == m_threadNames.end()) {
            m_threadNames.emplace(id, ThreadName{name, startTime});
        } else if (it->second.startTime != startTime) {
            it->second = ThreadName{name, startTime}; // the name of a dead thread with this id
        }
    }
    FactsVersion::Bump();
}

std::uint32_t System::GetNumProcessors() { return Platform::ProcessorCount(); }

} // namespace Core
} // namespace Qor
