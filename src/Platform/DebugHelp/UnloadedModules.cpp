// UnloadedModules.cpp - compares the reported modules with the mappings of the moment.
#include "Platform/DebugHelp/UnloadedModules.h"
#include "Platform/DebugHelp/ProcessMemory.h"

#include <algorithm>

namespace Qor {
namespace DebugHelp {

namespace {

// Kept for the life of the process; the provider's callers serialise every call into it.
std::vector<UnloadedModule>& Record()
{
    static auto* record = new std::vector<UnloadedModule>;
    return *record;
}

// `data` is the vector of the current mappings.
int NoteIfGone(Dwfl_Module* module, void**, const char* name, Dwarf_Addr start, void* data)
{
    if (name == nullptr || name[0] != '/') {
        return DWARF_CB_OK;
    }
    const auto& mappings = *static_cast<const std::vector<Mapping>*>(data);
    const bool mapped = std::any_of(mappings.begin(), mappings.end(),
                                    [name](const Mapping& mapping) { return mapping.path == name; });
    if (!mapped) {
        Dwarf_Addr end = start;
        ::dwfl_module_info(module, nullptr, nullptr, &end, nullptr, nullptr, nullptr, nullptr);
        Record().push_back({name, start, static_cast<std::uint32_t>(end - start)});
    }
    return DWARF_CB_OK;
}

} // namespace

void NoteUnloadedModules(Dwfl* dwfl)
{
    if (dwfl == nullptr) {
        return;
    }
    std::vector<Mapping> mappings = ReadMappings();
    ::dwfl_getmodules(dwfl, &NoteIfGone, &mappings, 0);
}

const std::vector<UnloadedModule>& UnloadedModules() { return Record(); }

} // namespace DebugHelp
} // namespace Qor
