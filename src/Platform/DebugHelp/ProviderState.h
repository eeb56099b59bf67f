// ProviderState.h - the provider's process-wide state: the libdw session and its caches.
//
// The library serialises every call into the provider under its debug-help lock, so the state has
// no lock of its own. It is never destroyed; SymCleanup releases what it holds.
#pragma once

#include "Platform/DebugHelp/UnwindSteps.h"
#include "Platform/DebugHelpApi.h"

#include <elfutils/libdwfl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor {
namespace DebugHelp {

// What an address resolves to; read once per address and kept until a module is unloaded.
struct AddressInfo {
    Dwfl_Module* module = nullptr;
    Dwarf_Addr moduleBase = 0;
    Dwarf_Addr moduleEnd = 0;
    std::string moduleName;
    std::string imageName;
    bool hasSymbol = false;
    Dwarf_Addr symbolAddress = 0;
    Dwarf_Addr symbolSize = 0;
    std::string symbolName;
    bool hasLine = false;
    int line = 0;
    std::string file;
};

// One variable of a scope as SymEnumSymbols hands it out: its name, the id of its peeled type and
// that type's size, its SYMFLAG location flags and, at a fixed address (flags 0), that address.
struct ScopeSymbol {
    std::string name;
    Platform::DWORD typeIndex;
    Platform::DWORD size;
    Platform::DWORD flags;
    Platform::DWORD64 address;
};

// The variables in scope at one pc, innermost scope first, and the start of their module.
struct ScopeSymbols {
    Platform::DWORD64 moduleBase = 0;
    std::vector<ScopeSymbol> symbols;
};

// The DIE an id names with typedefs and qualifiers peeled; none for a qualified void.
struct PeeledDie {
    Dwarf_Die die;
    bool isVoid;
};

// A module whose types SymGetTypeInfo answers, with the DIEs, names and child lists already read
// for its ids.
struct TypeModule {
    Dwarf* dwarf = nullptr;
    std::unordered_map<Platform::DWORD, PeeledDie> dies;
    std::unordered_map<Platform::DWORD, std::wstring> names;
    std::unordered_map<Platform::DWORD, std::vector<Platform::DWORD>> children;
    // Class definitions by qualified name, read at the first class met only as a declaration.
    bool definitionsRead = false;
    std::unordered_map<std::string, Dwarf_Die> definitions;
};

struct ProviderState {
    Dwfl* dwfl = nullptr;
    Dwfl_Callbacks callbacks = {};
    std::string debugInfoPath;
    char* debugInfoPathText = nullptr;
    Platform::DWORD options = 0;
    unsigned long long loaderAdds = 0;
    unsigned long long loaderSubs = 0;
    std::unordered_map<Dwarf_Addr, AddressInfo> addresses;
    // The frames of the walk in progress, filled when a walk starts, and the steps of the pcs
    // walked from so far, dropped when the modules change.
    std::vector<WalkFrame> frames;
    UnwindSteps steps;
    const Platform::CONTEXT* initialContext = nullptr;
    // The variables of each scope pc met so far, the frame SymSetContext chose, and the modules
    // SymGetTypeInfo was asked about, by their start; all dropped when the modules change.
    std::unordered_map<Dwarf_Addr, std::shared_ptr<const ScopeSymbols>> scopes;
    std::shared_ptr<const ScopeSymbols> context;
    std::unordered_map<Dwarf_Addr, TypeModule> typeModules;
};

ProviderState& State();

// Reports the modules again when the dynamic loader has loaded or unloaded any since the last
// report; an unload also empties the address cache. False without a session.
bool RefreshModules(ProviderState& state);
// Forgets the variables and types read so far, and the frame chosen by SymSetContext.
void DropSymbolCaches(ProviderState& state);
// The resolved facts of `address`, from the cache or read now.
const AddressInfo& Resolve(ProviderState& state, Dwarf_Addr address);
// The thread callbacks through which libdw unwinds this process's own threads.
const Dwfl_Thread_Callbacks& ThreadCallbacks();

} // namespace DebugHelp
} // namespace Qor
