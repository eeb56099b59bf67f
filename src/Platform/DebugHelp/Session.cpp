// Session.cpp - the provider's libdw session: options, the search path, and the process's modules.
#include "Platform/DebugHelp/ProviderState.h"
#include "Platform/DebugHelp/UnloadedModules.h"

#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Qor {
namespace DebugHelp {

using namespace Platform;

// Built in static storage and never destroyed, so no static destructor of the provider runs
// before the library's last call into it; SymCleanup releases everything it holds.
ProviderState& State()
{
    alignas(ProviderState) static unsigned char storage[sizeof(ProviderState)];
    static ProviderState* const state = new (storage) ProviderState;
    return *state;
}

namespace {

// Debian's detached debug files ("-dbg", "-dbgsym") live here.
const char kSystemDebugDirectory[] = "/usr/lib/debug";

// The ';' list as libdw's ':' list, entries holding ':' left out, the system directory last.
std::string DebugInfoPath(const char* searchPath)
{
    std::string result;
    const std::string text = searchPath == nullptr ? std::string() : searchPath;
    std::string::size_type at = 0;
    while (at <= text.size()) {
        const auto end = std::min(text.find(';', at), text.size());
        const std::string entry = text.substr(at, end - at);
        if (!entry.empty() && entry.find(':') == std::string::npos) {
            result += entry + ":";
        }
        at = end + 1;
    }
    return result + kSystemDebugDirectory;
}

// A debug link names a file beside the module, in its ".debug" folder, or under the system's
// debug directory with the module's folder.
int OpenDebugLink(const char* fileName, const char* debugLink, char** debugInfoFileName)
{
    if (fileName == nullptr || debugLink == nullptr) {
        return -1;
    }
    const std::string file(fileName);
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    const std::string candidates[] = {folder + debugLink, folder + ".debug/" + debugLink,
                                      std::string(kSystemDebugDirectory) + folder + debugLink};
    for (const std::string& candidate : candidates) {
        if (candidate == file) {
            continue;
        }
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            *debugInfoFileName = ::strdup(candidate.c_str());
            return fd;
        }
    }
    return -1;
}

// Local look-ups only: by build id in the debug path, then by debug link. The standard finder is
// never used, since it asks debuginfod servers over the network when DEBUGINFOD_URLS is set.
int FindLocalDebugInfo(Dwfl_Module* module, void** userData, const char* moduleName, Dwarf_Addr base,
                       const char* fileName, const char* debugLink, GElf_Word crc, char** debugInfoFileName)
{
    const int fd = ::dwfl_build_id_find_debuginfo(module, userData, moduleName, base, fileName, debugLink, crc,
                                                 debugInfoFileName);
    return fd >= 0 ? fd : OpenDebugLink(fileName, debugLink, debugInfoFileName);
}

int CountLoaderChanges(dl_phdr_info* info, size_t, void* data)
{
    auto* counts = static_cast<unsigned long long*>(data);
    counts[0] = info->dlpi_adds;
    counts[1] = info->dlpi_subs;
    return 1;
}

bool ReportModules(ProviderState& state)
{
    ::dwfl_report_begin(state.dwfl);
    const int failed = ::dwfl_linux_proc_report(state.dwfl, ::getpid());
    ::dwfl_report_end(state.dwfl, nullptr, nullptr);
    return failed == 0;
}

} // namespace

bool RefreshModules(ProviderState& state)
{
    if (state.dwfl == nullptr) {
        return false;
    }
    unsigned long long counts[2] = {0, 0};
    ::dl_iterate_phdr(CountLoaderChanges, counts);
    if (counts[0] == state.loaderAdds && counts[1] == state.loaderSubs) {
        return true;
    }
    // A module loaded where none was, or unloaded: cached answers for its addresses are stale.
    state.addresses.clear();
    state.steps.Clear();
    DropSymbolCaches(state);
    state.loaderAdds = counts[0];
    state.loaderSubs = counts[1];
    NoteUnloadedModules(state.dwfl);
    return ReportModules(state);
}

} // namespace DebugHelp
} // namespace Qor

using namespace Qor::Platform;
using Qor::DebugHelp::ProviderState;
using Qor::DebugHelp::State;

extern "C" {

__attribute__((visibility("default"))) DWORD SymSetOptions(DWORD options)
{
    State().options = options;
    State().addresses.clear();
    return options;
}

__attribute__((visibility("default"))) BOOL SymCleanup(HANDLE)
{
    ProviderState& state = State();
    if (state.dwfl == nullptr) {
        return kFALSE;
    }
    ::dwfl_end(state.dwfl);
    state.dwfl = nullptr;
    std::unordered_map<Dwarf_Addr, Qor::DebugHelp::AddressInfo>().swap(state.addresses);
    std::vector<Qor::DebugHelp::WalkFrame>().swap(state.frames);
    state.steps.Clear();
    Qor::DebugHelp::DropSymbolCaches(state);
    std::string().swap(state.debugInfoPath);
    state.debugInfoPathText = nullptr;
    return kTRUE;
}

__attribute__((visibility("default"))) BOOL SymInitialize(HANDLE process, const char* searchPath, BOOL)
{
    ProviderState& state = State();
    SymCleanup(process);
    state.debugInfoPath = Qor::DebugHelp::DebugInfoPath(searchPath);
    state.debugInfoPathText = state.debugInfoPath.data();
    state.callbacks.find_elf = ::dwfl_linux_proc_find_elf;
    state.callbacks.find_debuginfo = Qor::DebugHelp::FindLocalDebugInfo;
    state.callbacks.debuginfo_path = &state.debugInfoPathText;
    state.dwfl = ::dwfl_begin(&state.callbacks);
    if (state.dwfl == nullptr) {
        return kFALSE;
    }
    unsigned long long counts[2] = {0, 0};
    ::dl_iterate_phdr(Qor::DebugHelp::CountLoaderChanges, counts);
    state.loaderAdds = counts[0];
    state.loaderSubs = counts[1];
    if (!Qor::DebugHelp::ReportModules(state) ||
        !::dwfl_attach_state(state.dwfl, nullptr, ::getpid(), &Qor::DebugHelp::ThreadCallbacks(), &state)) {
        SymCleanup(process);
        return kFALSE;
    }
    return kTRUE;
}

} // extern "C"
