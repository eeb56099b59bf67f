// DwarfIds.cpp - type ids of the symbol queries and the modules they belong to.
#include "Platform/DebugHelp/DwarfIds.h"

#include <dwarf.h>

#include <cstdlib>

namespace Qor {
namespace DebugHelp {

using namespace Platform;

namespace {

// Converts between DIEs of one module's DWARF and 32-bit type ids, and answers size, name and
// definition queries about them. TypeModuleAt supplies the cached module entry whose DWARF the id
// functions work on. IdOf and DieOf are inverse mappings, and TypeIdOf goes through IdOf after
// peeling. CompleteType fills the module's definition index once through IndexDefinitions, so the
// keys built there must have the same form as the names from QualifiedName.
bool IsUserDefined(int tag) { return tag == DW_TAG_structure_type || tag == DW_TAG_class_type || tag == DW_TAG_union_type; }

bool IsScopeTag(int tag) { return tag == DW_TAG_namespace || IsUserDefined(tag) || tag == DW_TAG_enumeration_type; }

// Records the named class definitions below `parent`, nested ones included, by qualified name.
// Anonymous namespaces are left out: their types never leave their unit.
void IndexDefinitions(Dwarf_Die& parent, const std::string& prefix, std::unordered_map<std::string, Dwarf_Die>& definitions)
{
    Dwarf_Die child;
    if (::dwarf_child(&parent, &child) != 0) {
        return;
    }
    do {
        const int tag = ::dwarf_tag(&child);
        const char* name = ::dwarf_diename(&child);
        // In a do-while loop, continue still evaluates the condition, so skipping a DIE moves on
        // to its sibling.
        if (name == nullptr || (tag != DW_TAG_namespace && !IsUserDefined(tag))) {
            continue;
        }
        const std::string qualified = prefix + name;
        if (IsUserDefined(tag) && ::dwarf_hasattr(&child, DW_AT_declaration) == 0) {
            // emplace keeps the first definition of a name; repeats from later units are ignored.
            definitions.emplace(qualified, child);
        }
        IndexDefinitions(child, qualified + "::", definitions);
    } while (::dwarf_siblingof(&child, &child) == 0);
}

} // namespace

// A type defined outside its class is named through the declaration in the class.
std::string QualifiedName(Dwarf_Die die)
{
    Dwarf_Attribute attribute;
    Dwarf_Die declaration;
    if (::dwarf_formref_die(::dwarf_attr(&die, DW_AT_specification, &attribute), &declaration) != nullptr) {
        die = declaration;
    }
    const char* own = ::dwarf_diename(&die);
    if (own == nullptr) {
        return std::string();
    }
    std::string name = own;
    Dwarf_Die* scopes = nullptr;
    const int count = ::dwarf_getscopes_die(&die, &scopes);
    // Entry 0 is the DIE itself, so the enclosing scopes start at 1. The walk ends at the first
    // DIE that is no scope, such as the unit: Error becomes Core::Error, then Qor::Core::Error.
    for (int i = 1; i < count && IsScopeTag(::dwarf_tag(&scopes[i])); ++i) {
        const char* scope = ::dwarf_diename(&scopes[i]);
        name = std::string(scope != nullptr ? scope : "{anonymous}") + "::" + name;
    }
    std::free(scopes);
    return name;
}

bool CompleteType(TypeModule& module, Dwarf_Die* die)
{
    if (::dwarf_hasattr(die, DW_AT_declaration) == 0) {
        return false;
    }
    if (!module.definitionsRead) {
        // Set before the scan, so a module that yields no definitions is not scanned again.
        module.definitionsRead = true;
        Dwarf_CU* unit = nullptr;
        Dwarf_Die unitDie;
        while (::dwarf_get_units(module.dwarf, unit, &unit, nullptr, nullptr, &unitDie, nullptr) == 0) {
            IndexDefinitions(unitDie, std::string(), module.definitions);
        }
    }
    const auto found = module.definitions.find(QualifiedName(*die));
    if (found == module.definitions.end()) {
        return false;
    }
    *die = found->second;
    return true;
}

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
        // An entry with null DWARF is a remembered failure, so the lookup is not repeated for that
        // base.
        return known->second.dwarf != nullptr ? &known->second : nullptr;
    }
    TypeModule& entry = state.typeModules[base];
    Dwfl_Module* module = state.dwfl == nullptr ? nullptr : ::dwfl_addrmodule(state.dwfl, base);
    // dwfl_addrmodule accepts an address anywhere inside a module; the comparison admits only its
    // start.
    if (module != nullptr && ModuleStart(module) == base) {
        Dwarf_Addr bias = 0;
        entry.dwarf = ::dwfl_module_getdwarf(module, &bias);
    }
    return entry.dwarf != nullptr ? &entry : nullptr;
}

DWORD IdOf(Dwarf* dwarf, Dwarf_Die& die)
{
    const Dwarf_Off offset = ::dwarf_dieoffset(&die);
    // A larger offset would run into the flag bit and be mistaken for one in the supplementary
    // file.
    if (offset <= kVoidTypeId || offset >= kAltFileBit) {
        return 0;
    }
    if (::dwarf_cu_getdwarf(die.cu) == dwarf) {
        return static_cast<DWORD>(offset);
    }
    // Offset 0x2A0 in the supplementary file becomes id 0x800002A0; DieOf clears the bit again.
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
    // The integrating lookup also finds a type that is recorded on the abstract origin or
    // specification of the DIE.
    if (::dwarf_attr_integrate(&die, DW_AT_type, &attribute) == nullptr) {
        return kVoidTypeId;
    }
    if (::dwarf_formref_die(&attribute, &type) == nullptr) {
        return 0;
    }
    Dwarf_Die peeled;
    const int result = ::dwarf_peel_type(&type, &peeled);
    // dwarf_peel_type returns 1 when the chain of qualifiers ends without a type, as for const
    // void, and a negative value on error.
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
