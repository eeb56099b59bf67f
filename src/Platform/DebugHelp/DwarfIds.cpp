// DwarfIds.cpp - type ids of the symbol queries and the modules they belong to.
#include "Platform/DebugHelp/DwarfIds.h"

#include <dwarf.h>

namespace Qor {
namespace DebugHelp {

using namespace Platform;

Dwarf_Addr ModuleStart(Dwfl_Module* module)
{
    Dwarf_Addr start = 0;
    ::dwfl_module_info(module, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr);
    return start;
}

TypeModule* TypeModuleAt(ProviderState& state, Dwarf_Addr base)
{
    const auto known = state.typeModules.find(base);
    if (known != state.typeModules.end()) {
        return known->second.dwarf != nullptr ? &known->second : nullptr;
    }
    TypeModule& entry = state.typeModules[base];
    Dwfl_Module* module = state.dwfl == nullptr ? nullptr : ::dwfl_addrmodule(state.dwfl, base);
    if (module != nullptr && ModuleStart(module) == base) {
        Dwarf_Addr bias = 0;
        entry.module = module;
        entry.dwarf = ::dwfl_module_getdwarf(module, &bias);
    }
    return entry.dwarf != nullptr ? &entry : nullptr;
}

DWORD IdOf(Dwarf* dwarf, Dwarf_Die& die)
{
    const Dwarf_Off offset = ::dwarf_dieoffset(&die);
    if (offset <= kVoidTypeId || offset >= kAltFileBit) {
        return 0;
    }
    if (::dwarf_cu_getdwarf(die.cu) == dwarf) {
        return static_cast<DWORD>(offset);
    }
    return ::dwarf_cu_getdwarf(die.cu) == ::dwarf_getalt(dwarf) ? static_cast<DWORD>(offset) | kAltFileBit : 0;
}

bool DieOf(Dwarf* dwarf, DWORD id, Dwarf_Die* die)
{
    if (id <= kVoidTypeId) {
        return false;
    }
    Dwarf* file = (id & kAltFileBit) != 0 ? ::dwarf_getalt(dwarf) : dwarf;
    return file != nullptr && ::dwarf_offdie(file, id & ~kAltFileBit, die) != nullptr;
}

DWORD TypeIdOf(Dwarf* dwarf, Dwarf_Die& die)
{
    Dwarf_Attribute attribute;
    Dwarf_Die type;
    if (::dwarf_attr_integrate(&die, DW_AT_type, &attribute) == nullptr) {
        return kVoidTypeId;
    }
    if (::dwarf_formref_die(&attribute, &type) == nullptr) {
        return 0;
    }
    Dwarf_Die peeled;
    const int result = ::dwarf_peel_type(&type, &peeled);
    return result == 0 ? IdOf(dwarf, peeled) : result == 1 ? kVoidTypeId : 0;
}

bool TypeLength(Dwarf* dwarf, DWORD id, Dwarf_Word* length)
{
    Dwarf_Die die;
    if (!DieOf(dwarf, id, &die) || ::dwarf_hasattr(&die, DW_AT_declaration)) {
        return false;
    }
    return ::dwarf_aggregate_size(&die, length) == 0;
}

} // namespace DebugHelp
} // namespace Qor
