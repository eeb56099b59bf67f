// SystemProcesses.cpp - the process snapshot, taken through the library's own process functions.
#include "Infrastructure/QorCore/SystemProcesses.h"

#include "SystemTools/ProcessIds.h"
#include "Platform/DynamicLibrary.h"
#include "Platform/ProcessModules.h"

#include <algorithm>
#include <cctype>

namespace Qor {
namespace Core {

namespace {

// Takes a snapshot of the running processes and the modules they have loaded. Update empties the
// old records, loads the library with the process functions if it is not yet held, reads the ids
// and hands each to AddProcess. That records the process under its executable's file name and
// enters its other modules both in the process record and in m_modules, which is shared by all
// processes. m_byId and m_byName hold pointers into m_processes, so whatever replaces those
// records must rebuild both indexes.
typedef Platform::BOOL (*EnumProcessModulesFunction)(Platform::HANDLE, Platform::HMODULE*, Platform::DWORD, Platform::DWORD*);
typedef Platform::DWORD (*GetModuleFileNameExFunction)(Platform::HANDLE, Platform::HMODULE, char*, Platform::DWORD);

// std::toupper is undefined for negative values other than EOF, which a plain char above 127 can
// become; hence the unsigned cast.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

// Closes the process when the scope ends.
class ProcessHandle {
public:
    explicit ProcessHandle(Platform::HANDLE process) : m_process(process) {}
    virtual ~ProcessHandle()
    {
        if (m_process != nullptr) {
            Platform::CloseHandle(m_process);
        }
    }
    // A copy would close the same handle a second time.
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    Platform::HANDLE Get() const { return m_process; }

private:
    Platform::HANDLE m_process;
};

// The full file name of a module at any length: the buffer grows while the name is cut.
bool ModuleFileName(GetModuleFileNameExFunction function, Platform::HANDLE process, Platform::HMODULE module, std::string& name)
{
    for (Platform::DWORD size = 512;; size *= 2) {
        std::vector<char> buffer(size);
        const Platform::DWORD length = function(process, module, buffer.data(), size);
        if (length == 0) {
            return false;
        }
        // A length equal to the buffer size means the name may have been cut, so 512 is followed
        // by 1024, 2048 and so on.
        if (length < size) {
            name.assign(buffer.data(), length);
            return true;
        }
    }
}

std::string FileNameOf(const std::string& path) { return PathName(path, PathName::UNIX).GetLeafAndExt(); }

} // namespace

std::optional<std::vector<Platform::DWORD>> ReadProcessIds(EnumProcessesFunction enumerate)
{
    std::vector<Platform::DWORD> ids(1024);
    Platform::DWORD bytes = 0;
    for (;;) {
        // Sizes are in bytes here: with four-byte ids the first call offers 4096. A result of 400
        // leaves 100 ids, while 4096 means a full buffer and a retry with 2048 ids.
        const auto room = static_cast<Platform::DWORD>(ids.size() * sizeof(Platform::DWORD));
        if (!enumerate(ids.data(), room, &bytes)) {
            return std::nullopt;
        }
        if (bytes < room) {
            ids.resize(bytes / sizeof(Platform::DWORD));
            return ids;
        }
        ids.resize(ids.size() * 2);
    }
}

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    // "Foo.dll" and "FOO.DLL" are each not less than the other, so a container ordered this way
    // treats them as one key.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Upper(x) < Upper(y); });
}

SystemProcesses::ProcessInfo::ProcessInfo(unsigned int pid, const std::string& name) : m_pid(pid), m_name(name) {}

SystemProcesses::ModuleInfo::ModuleInfo(const std::string& name) : m_name(name) {}

int SystemProcesses::ModuleInfo::GetLoadingPIDs(std::vector<unsigned int>& pids) const
{
    pids.clear();
    for (const auto& entry : m_loadingProcesses) {
        pids.push_back(entry.first);
    }
    return static_cast<int>(pids.size());
}

int SystemProcesses::ModuleInfo::GetLoadingPIDs(std::vector<unsigned int>& pids, const std::string& path) const
{
    pids.clear();
    for (const auto& entry : m_loadingProcesses) {
        // Compares the full path recorded for that process, so a bare file name does not match a
        // path with directories.
        if (EqualNoCase(entry.second, path)) {
            pids.push_back(entry.first);
        }
    }
    return static_cast<int>(pids.size());
}

SystemProcesses::SystemProcesses() { Update(); }

SystemProcesses::SystemProcesses(const SystemProcesses& other)
    : m_processes(other.m_processes), m_modules(other.m_modules), m_processLibrary(other.m_processLibrary)
{
    // The copied records live at new addresses; indexes taken over from other would point into its
    // records and dangle once it changes.
    Reindex();
}

SystemProcesses& SystemProcesses::operator=(const SystemProcesses& other)
{
    if (this != &other) {
        m_processes = other.m_processes;
        m_modules = other.m_modules;
        m_processLibrary = other.m_processLibrary;
        Reindex();
    }
    return *this;
}

SystemProcesses::~SystemProcesses() = default;

// The indexes point at this object's own records.
void SystemProcesses::Reindex()
{
    m_byId.clear();
    m_byName.clear();
    for (ProcessInfo& process : m_processes) {
        m_byId[process.m_pid] = &process;
        m_byName[process.m_name].push_back(&process);
    }
}

bool SystemProcesses::Update()
{
    // Clearing comes first, so a failed library load leaves an empty snapshot, not the previous
    // one.
    m_processes.clear();
    m_byId.clear();
    m_byName.clear();
    m_modules.clear();
    if (!m_processLibrary && !LoadProcessLibrary()) {
        return false;
    }
    const auto ids = ReadProcessIds(m_processLibrary->GetFunction<EnumProcessesFunction>("EnumProcesses"));
    // A failed enumeration counts as an empty list, and Update still returns true.
    for (const Platform::DWORD pid : ids.value_or(std::vector<Platform::DWORD>())) {
        AddProcess(pid);
    }
    return true;
}

// The library's own file exports the process functions; raising the debug privilege has no
// counterpart here and is not attempted.
bool SystemProcesses::LoadProcessLibrary()
{
    const std::string own = Platform::ModulePathOfAddress(reinterpret_cast<const void*>(&Platform::EnumProcesses));
    m_processLibrary = SystemLibrary::Load(PathName(own, PathName::UNIX));
    return static_cast<bool>(m_processLibrary);
}

void SystemProcesses::AddProcess(unsigned int pid)
{
    const ProcessHandle process(Platform::OpenProcess(Platform::kPROCESS_QUERY_AND_READ, Platform::kFALSE, pid));
    // A process that cannot be opened, for lack of rights or because it has ended, is left out of
    // the snapshot.
    if (process.Get() == nullptr) {
        return;
    }
    const auto enumModules = m_processLibrary->GetFunction<EnumProcessModulesFunction>("EnumProcessModules");
    std::vector<Platform::HMODULE> modules(4096);
    Platform::DWORD needed = 0;
    if (!enumModules(process.Get(), modules.data(), static_cast<Platform::DWORD>(modules.size() * sizeof(Platform::HMODULE)), &needed)) {
        return;
    }
    // needed covers all modules of the process, even those that did not fit: with 5000 reported,
    // the 4096 actually stored are kept.
    modules.resize(std::min<std::size_t>(needed / sizeof(Platform::HMODULE), modules.size()));
    const auto fileName = m_processLibrary->GetFunction<GetModuleFileNameExFunction>("GetModuleFileNameExA");
    std::string executable;
    // The first module is the executable itself. Without its name there is nothing to file the
    // process under, so no record is made.
    if (modules.empty() || !ModuleFileName(fileName, process.Get(), modules[0], executable)) {
        return;
    }
    m_processes.push_back(ProcessInfo(pid, FileNameOf(executable)));
    ProcessInfo& record = m_processes.back();
    // The indexes keep this address while later processes are appended, so m_processes must be a
    // container that does not move its elements on push_back.
    m_byId[pid] = &record;
    m_byName[record.m_name].push_back(&record);
    for (std::size_t i = 1; i < modules.size(); ++i) {
        std::string path;
        if (!ModuleFileName(fileName, process.Get(), modules[i], path)) {
            continue;
        }
        const std::string name = FileNameOf(path);
        // emplace leaves an existing entry alone, so a module loaded by several processes gathers
        // all their ids and paths in one record.
        ModuleInfo& module = m_modules.emplace(name, ModuleInfo(name)).first->second;
        module.m_instances.insert(path);
        module.m_loadingProcesses[pid] = path;
        record.m_modules.insert(path);
    }
}

const SystemProcesses::ProcessInfo* SystemProcesses::GetProcessInfo(unsigned int pid) const
{
    const auto it = m_byId.find(pid);
    // The pointer is good until the next Update, assignment or destruction of this object; the
    // overload below hands out copies instead.
    return it == m_byId.end() ? nullptr : it->second;
}

int SystemProcesses::GetProcessInfo(const std::string& name, std::vector<ProcessInfo>& result) const
{
    result.clear();
    const auto it = m_byName.find(name);
    if (it != m_byName.end()) {
        for (const ProcessInfo* process : it->second) {
            result.push_back(*process);
        }
    }
    return static_cast<int>(result.size());
}

const SystemProcesses::ModuleInfo* SystemProcesses::GetModuleInfo(const std::string& name) const
{
    const auto it = m_modules.find(name);
    return it == m_modules.end() ? nullptr : &it->second;
}

} // namespace Core
} // namespace Qor
