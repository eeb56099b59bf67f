// Symbols.cpp - the provider's session, modules, symbols and lines, read with libdw.
#include "Platform/DebugHelp/ProviderState.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

constexpr std::size_t kMaxCachedAddresses = 1 << 16;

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

std::string Leaf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash == nullptr ? path : slash + 1;
}

// The name without parameters, qualifiers and return type: "ns::C::f" of "int ns::C::f(int) const";
// an anonymous namespace reads "{anonymous}", as in the compiler's own function names.
std::string NameOnly(std::string name)
{
    static const std::string anonymous = "(anonymous namespace)";
    for (auto at = name.find(anonymous); at != std::string::npos; at = name.find(anonymous, at)) {
        name.replace(at, anonymous.size(), "{anonymous}");
    }
    const auto clone = name.find(" [clone");
    if (clone != std::string::npos) {
        name.erase(clone);
    }
    const auto close = name.rfind(')');
    if (close == std::string::npos) {
        return name;
    }
    int depth = 0;
    std::string::size_type open = std::string::npos;
    for (auto i = close + 1; i-- > 0;) {
        depth += name[i] == ')' ? 1 : name[i] == '(' ? -1 : 0;
        if (depth == 0) {
            open = i;
            break;
        }
    }
    if (open == std::string::npos || open == 0) {
        return name;
    }
    name.erase(open);
    // The return type ends at the last blank outside brackets, before any operator's own symbol.
    const auto keyword = name.rfind("operator");
    const auto scopeEnd = keyword == std::string::npos ? name.size() : keyword;
    depth = 0;
    for (auto i = scopeEnd; i-- > 0;) {
        const char c = name[i];
        depth += (c == '>' || c == ')' || c == '}') ? 1 : (c == '<' || c == '(' || c == '{') ? -1 : 0;
        if (c == ' ' && depth == 0) {
            return name.substr(i + 1);
        }
    }
    return name;
}

std::string SymbolText(const char* symbol, DWORD options)
{
    std::string name(symbol);
    const auto version = name.find('@');
    if (version != std::string::npos) {
        name.erase(version);
    }
    if ((options & kSYMOPT_UNDNAME) == 0) {
        return name;
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr) {
        return name;
    }
    const std::string readable = NameOnly(demangled);
    std::free(demangled);
    return readable;
}

void ReadModule(AddressInfo& info)
{
    const char* mainFile = nullptr;
    const char* name = ::dwfl_module_info(info.module, nullptr, &info.moduleBase, &info.moduleEnd, nullptr, nullptr,
                                          &mainFile, nullptr);
    const char* image = mainFile != nullptr ? mainFile : name;
    info.imageName = image != nullptr ? image : "";
    info.moduleName = name != nullptr ? Leaf(name) : "";
}

void ReadSymbol(AddressInfo& info, Dwarf_Addr address, DWORD options)
{
    GElf_Off offset = 0;
    GElf_Sym symbol;
    const char* name = ::dwfl_module_addrinfo(info.module, address, &offset, &symbol, nullptr, nullptr, nullptr);
    if (name != nullptr) {
        info.hasSymbol = true;
        info.symbolAddress = address - offset;
        info.symbolSize = symbol.st_size;
        info.symbolName = SymbolText(name, options);
    }
}

void ReadLine(AddressInfo& info, Dwarf_Addr address)
{
    Dwfl_Line* line = ::dwfl_module_getsrc(info.module, address);
    int number = 0;
    const char* file = line == nullptr ? nullptr : ::dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr);
    if (file != nullptr) {
        info.hasLine = true;
        info.line = number;
        info.file = file;
    }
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
    state.loaderAdds = counts[0];
    state.loaderSubs = counts[1];
    return ReportModules(state);
}

const AddressInfo& Resolve(ProviderState& state, Dwarf_Addr address)
{
    const auto known = state.addresses.find(address);
    if (known != state.addresses.end()) {
        return known->second;
    }
    if (state.addresses.size() >= kMaxCachedAddresses) {
        state.addresses.clear();
    }
    AddressInfo& info = state.addresses[address];
    info.module = state.dwfl == nullptr ? nullptr : ::dwfl_addrmodule(state.dwfl, address);
    if (info.module != nullptr) {
        ReadModule(info);
        ReadSymbol(info, address, state.options);
        ReadLine(info, address);
    }
    return info;
}

} // namespace DebugHelp
} // namespace Qor

using namespace Qor::Platform;
using Qor::DebugHelp::ProviderState;
using Qor::DebugHelp::Resolve;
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

__attribute__((visibility("default"))) DWORD64 SymGetModuleBase64(HANDLE, DWORD64 address)
{
    const auto& info = Resolve(State(), address);
    return info.module == nullptr ? 0 : info.moduleBase;
}

__attribute__((visibility("default"))) void* SymFunctionTableAccess64(HANDLE, DWORD64 address)
{
    const auto& info = Resolve(State(), address);
    if (info.module == nullptr) {
        return nullptr;
    }
    Dwarf_Addr bias = 0;
    Dwarf_CFI* cfi = ::dwfl_module_eh_cfi(info.module, &bias);
    return cfi != nullptr ? cfi : ::dwfl_module_dwarf_cfi(info.module, &bias);
}

__attribute__((visibility("default"))) BOOL SymGetModuleInfo64(HANDLE, DWORD64 address, IMAGEHLP_MODULE64* module)
{
    const auto& info = Resolve(State(), address);
    if (info.module == nullptr || module == nullptr) {
        return kFALSE;
    }
    module->BaseOfImage = info.moduleBase;
    module->ImageSize = static_cast<DWORD>(info.moduleEnd - info.moduleBase);
    std::snprintf(module->ModuleName, sizeof module->ModuleName, "%s", info.moduleName.c_str());
    std::snprintf(module->ImageName, sizeof module->ImageName, "%s", info.imageName.c_str());
    return kTRUE;
}

__attribute__((visibility("default"))) BOOL SymGetSymFromAddr64(HANDLE, DWORD64 address, DWORD64* displacement,
                                                                IMAGEHLP_SYMBOL64* symbol)
{
    const auto& info = Resolve(State(), address);
    if (!info.hasSymbol || symbol == nullptr) {
        return kFALSE;
    }
    symbol->Address = info.symbolAddress;
    symbol->Size = static_cast<DWORD>(info.symbolSize);
    const std::size_t length = std::min<std::size_t>(info.symbolName.size(), symbol->MaxNameLength);
    std::memcpy(symbol->Name, info.symbolName.data(), length);
    symbol->Name[length] = '\0';
    if (displacement != nullptr) {
        *displacement = address - info.symbolAddress;
    }
    return kTRUE;
}

__attribute__((visibility("default"))) BOOL SymGetLineFromAddr64(HANDLE, DWORD64 address, DWORD* displacement,
                                                                 IMAGEHLP_LINE64* line)
{
    const auto& info = Resolve(State(), address);
    if (!info.hasLine || line == nullptr) {
        return kFALSE;
    }
    line->LineNumber = static_cast<DWORD>(info.line);
    line->FileName = const_cast<char*>(info.file.c_str());
    line->Address = address;
    if (displacement != nullptr) {
        *displacement = 0;
    }
    return kTRUE;
}

} // extern "C"
