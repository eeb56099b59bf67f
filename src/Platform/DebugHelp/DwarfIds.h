// DwarfIds.h - the type ids of the symbol queries: offsets of DIEs within one module's DWARF.
#pragma once

#include "Platform/DebugHelp/ProviderState.h"

#include <elfutils/libdw.h>

namespace Qor {
namespace DebugHelp {

// Id 0 is no DIE. kVoidTypeId stands for void, which DWARF writes as a missing type attribute
// (offset 1 is inside the first unit header, never a DIE). Ids of DIEs in the module's
// supplementary file (a dwz "alt" file) carry kAltFileBit.
constexpr Platform::DWORD kVoidTypeId = 1;
constexpr Platform::DWORD kAltFileBit = 0x80000000;

// The module that starts at `base`, kept in the state; null for no module or one without DWARF.
TypeModule* TypeModuleAt(ProviderState& state, Dwarf_Addr base);
// The module's start address.
Dwarf_Addr ModuleStart(Dwfl_Module* module);

// The id of `die` in the module whose DWARF is `dwarf`; 0 when no id can name it.
Platform::DWORD IdOf(Dwarf* dwarf, Dwarf_Die& die);
// The DIE an id names; false for 0, kVoidTypeId and unknown offsets.
bool DieOf(Dwarf* dwarf, Platform::DWORD id, Dwarf_Die* die);

// The id of the type `die` refers to with typedefs and qualifiers peeled: kVoidTypeId when it has
// no type (or a qualified void), 0 when the reference cannot be followed.
Platform::DWORD TypeIdOf(Dwarf* dwarf, Dwarf_Die& die);
// The byte size of the type an id names; false for void, function types and incomplete types.
bool TypeLength(Dwarf* dwarf, Platform::DWORD id, Dwarf_Word* length);

// The name with its enclosing namespaces and classes, "Qor::Core::Error"; empty for an unnamed DIE.
std::string QualifiedName(Dwarf_Die die);
// Replaces the declaration of a class, structure or union by its definition elsewhere in the
// module: the compiler writes a class with virtual functions in full only where its first one
// is defined. False, leaving `die` as it is, when it is no declaration or none is found.
bool CompleteType(TypeModule& module, Dwarf_Die* die);

} // namespace DebugHelp
} // namespace Qor
