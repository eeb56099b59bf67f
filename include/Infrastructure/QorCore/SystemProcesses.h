// SystemProcesses.h - a snapshot of the running processes and the modules each has loaded.
#pragma once

#include "Infrastructure/QorCore/SystemLibrary.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Qor {
namespace Core {

// Orders texts by their characters after toupper; equal texts have equal lengths.
struct QORCORE_API CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// The processes this process may read (its user's, or all with privilege), each with the modules
// it maps, indexed by id, by executable name and by module name (names in any letter case). Not
// locked: readers on several threads are fine while nobody updates or assigns.
class QORCORE_API SystemProcesses {
public:
    class QORCORE_API ProcessInfo {
    public:
        explicit ProcessInfo(unsigned int pid = 0xFFFFFFFF, const std::string& name = "");
        unsigned int GetPID() const { return m_pid; }
        // The executable's file name with its extension.
        const std::string& GetName() const { return m_name; }
        // The full file names of the modules it maps, its executable not included.
        const std::unordered_set<std::string>& GetModules() const { return m_modules; }

    private:
        friend class SystemProcesses;
        unsigned int m_pid;
        std::string m_name;
        std::unordered_set<std::string> m_modules;
    };

    class QORCORE_API ModuleInfo {
    public:
        explicit ModuleInfo(const std::string& name = "");
        const std::string& GetName() const { return m_name; }
        // Every full file name under which a module of this name is mapped.
        const std::unordered_set<std::string>& GetInstances() const { return m_instances; }
        // Fills `pids` with every process that maps the module (in no particular order), or only
        // those that map it under `path` (any letter case); returns their number.
        int GetLoadingPIDs(std::vector<unsigned int>& pids) const;
        int GetLoadingPIDs(std::vector<unsigned int>& pids, const std::string& path) const;

    private:
        friend class SystemProcesses;
        std::string m_name;
        std::unordered_set<std::string> m_instances;
        std::unordered_map<unsigned int, std::string> m_loadingProcesses;
    };

    // Takes the first snapshot; raises NoSuchFunction when a process function is missing.
    SystemProcesses();
    SystemProcesses(const SystemProcesses& other);
    SystemProcesses& operator=(const SystemProcesses& other);
    virtual ~SystemProcesses();

    // Takes a new snapshot; false only when the process functions cannot be loaded (the snapshot is
    // then empty). Processes that end or cannot be read meanwhile are left out.
    bool Update();
    const std::list<ProcessInfo>& GetProcessList() const { return m_processes; }
    // Null when the id is not in the snapshot.
    const ProcessInfo* GetProcessInfo(unsigned int pid) const;
    // Copies every record of that executable name into `result`, in enumeration order.
    int GetProcessInfo(const std::string& name, std::vector<ProcessInfo>& result) const;
    // Null when no process maps a module of that file name.
    const ModuleInfo* GetModuleInfo(const std::string& name) const;

private:
    void AddProcess(unsigned int pid);
    bool LoadProcessLibrary();
    void Reindex();

    std::list<ProcessInfo> m_processes;
    std::unordered_map<unsigned int, ProcessInfo*> m_byId;
    std::map<std::string, std::vector<ProcessInfo*>, CaseInsensitiveLess> m_byName;
    std::map<std::string, ModuleInfo, CaseInsensitiveLess> m_modules;
    boost::shared_ptr<SystemLibrary> m_processLibrary;
};

} // namespace Core
} // namespace Qor
