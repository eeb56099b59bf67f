// Variables.cpp - the variables in scope at a frame's pc, read from DWARF and kept per pc.
//
// A variable is at a fixed address (Flags 0, Address its run-time address) only when its location
// at the pc is exactly DW_OP_addr; one on the frame base is frame-relative, one on another register
// register-relative; one in a register, without a location, thread-local or computed is a register
// symbol. Only fixed addresses are filled in.
#include "Platform/DebugHelp/DwarfIds.h"
#include "Platform/SymbolTypes.h"

#include <dwarf.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace Qor {
namespace DebugHelp {

using namespace Platform;

namespace {

constexpr std::size_t kMaxCachedScopes = 1 << 14;

struct Location {
    DWORD flags;
    DWORD64 address;
};

bool IsRegisterRelativeOp(std::uint8_t atom) { return (atom >= DW_OP_breg0 && atom <= DW_OP_breg31) || atom == DW_OP_bregx; }

bool UsesThreadStorage(const Dwarf_Op* ops, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (ops[i].atom == DW_OP_form_tls_address || ops[i].atom == DW_OP_GNU_push_tls_address) {
            return true;
        }
    }
    return false;
}

Location Classify(const Dwarf_Op* ops, std::size_t count, Dwarf_Addr bias)
{
    if (count == 0 || UsesThreadStorage(ops, count)) {
        return {kSYMFLAG_REGISTER, 0};
    }
    if (count == 1 && ops[0].atom == DW_OP_addr) {
        return {0, bias + ops[0].number};
    }
    if (ops[0].atom == DW_OP_fbreg) {
        return {kSYMFLAG_FRAMEREL, 0};
    }
    return {IsRegisterRelativeOp(ops[0].atom) ? kSYMFLAG_REGREL : kSYMFLAG_REGISTER, 0};
}

// The location at `pc` (a module address): a location list is looked up at the pc, and one
// without an entry for it has no location there.
Location LocationAt(Dwarf_Die& variable, Dwarf_Addr pc, Dwarf_Addr bias)
{
    Dwarf_Attribute attribute;
    if (::dwarf_attr_integrate(&variable, DW_AT_location, &attribute) == nullptr) {
        return {kSYMFLAG_REGISTER, 0};
    }
    Dwarf_Op* ops = nullptr;
    std::size_t count = 0;
    if (::dwarf_getlocation_addr(&attribute, pc, &ops, &count, 1) != 1) {
        return {kSYMFLAG_REGISTER, 0};
    }
    return Classify(ops, count, bias);
}

bool HoldsVariables(int tag)
{
    return tag == DW_TAG_lexical_block || tag == DW_TAG_inlined_subroutine || tag == DW_TAG_subprogram ||
           tag == DW_TAG_try_block || tag == DW_TAG_catch_block;
}

bool HoldsFunctions(int tag)
{
    return tag == DW_TAG_namespace || tag == DW_TAG_structure_type || tag == DW_TAG_class_type || tag == DW_TAG_union_type;
}

// Appends the scopes from below `parent` down to the innermost one holding `pc`, outermost first:
// the function (found inside namespaces and classes), its blocks and the functions inlined into it.
// Unlike dwarf_getscopes, an inlined function is followed by the scopes it was inlined into, not
// by those of its definition.
bool FindScopes(Dwarf_Die& parent, Dwarf_Addr pc, bool inFunction, std::vector<Dwarf_Die>& scopes)
{
    Dwarf_Die child;
    if (::dwarf_child(&parent, &child) != 0) {
        return false;
    }
    do {
        const int tag = ::dwarf_tag(&child);
        if (HoldsVariables(tag) && ::dwarf_haspc(&child, pc) == 1) {
            scopes.push_back(child);
            FindScopes(child, pc, true, scopes);
            return true;
        }
        if (!inFunction && HoldsFunctions(tag) && FindScopes(child, pc, false, scopes)) {
            return true;
        }
    } while (::dwarf_siblingof(&child, &child) == 0);
    return false;
}

// Adds the variables and parameters declared directly in `scope`; a name already seen in an
// inner scope is hidden by it and left out.
void AddVariables(Dwarf* dwarf, Dwarf_Die& scope, Dwarf_Addr pc, Dwarf_Addr bias, std::unordered_set<std::string>& seen,
                  std::vector<ScopeSymbol>& symbols)
{
    Dwarf_Die child;
    if (::dwarf_child(&scope, &child) != 0) {
        return;
    }
    do {
        const int tag = ::dwarf_tag(&child);
        if (tag != DW_TAG_variable && tag != DW_TAG_formal_parameter) {
            continue;
        }
        Dwarf_Attribute attribute;
        const char* name = ::dwarf_formstring(::dwarf_attr_integrate(&child, DW_AT_name, &attribute));
        const DWORD type = TypeIdOf(dwarf, child);
        if (name == nullptr || type == 0 || !seen.insert(name).second) {
            continue;
        }
        Dwarf_Word length = 0;
        const Location location = LocationAt(child, pc, bias);
        const bool sized = TypeLength(dwarf, type, &length);
        symbols.push_back({name, type, sized ? static_cast<DWORD>(length) : 0, location.flags, location.address});
    } while (::dwarf_siblingof(&child, &child) == 0);
}

// The scope's own variables, then those only its abstract origin declares: the statics of an
// inlined function or block are written once, in the abstract definition.
void AddScopeVariables(Dwarf* dwarf, Dwarf_Die& scope, Dwarf_Addr pc, Dwarf_Addr bias,
                       std::unordered_set<std::string>& seen, std::vector<ScopeSymbol>& symbols)
{
    AddVariables(dwarf, scope, pc, bias, seen, symbols);
    Dwarf_Attribute attribute;
    Dwarf_Die origin;
    if (::dwarf_formref_die(::dwarf_attr(&scope, DW_AT_abstract_origin, &attribute), &origin) != nullptr) {
        AddVariables(dwarf, origin, pc, bias, seen, symbols);
    }
}

// The variables in scope at `pc`, innermost scope first; null for an address outside every
// module or in one without DWARF for it.
std::shared_ptr<const ScopeSymbols> ReadScopes(ProviderState& state, Dwarf_Addr pc)
{
    Dwfl_Module* module = state.dwfl == nullptr ? nullptr : ::dwfl_addrmodule(state.dwfl, pc);
    Dwarf_Addr bias = 0;
    Dwarf_Die* unit = module == nullptr ? nullptr : ::dwfl_module_addrdie(module, pc, &bias);
    if (unit == nullptr) {
        return nullptr;
    }
    auto result = std::make_shared<ScopeSymbols>();
    result->moduleBase = ModuleStart(module);
    Dwarf* dwarf = ::dwfl_module_getdwarf(module, &bias);
    std::vector<Dwarf_Die> scopes;
    FindScopes(*unit, pc - bias, false, scopes);
    std::unordered_set<std::string> seen;
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
        AddScopeVariables(dwarf, *scope, pc - bias, bias, seen, result->symbols);
    }
    return result;
}

std::shared_ptr<const ScopeSymbols> ScopesAt(ProviderState& state, Dwarf_Addr pc)
{
    const auto known = state.scopes.find(pc);
    if (known != state.scopes.end()) {
        return known->second;
    }
    if (state.scopes.size() >= kMaxCachedScopes) {
        state.scopes.clear();
    }
    auto symbols = ReadScopes(state, pc);
    state.scopes.emplace(pc, symbols);
    return symbols;
}

// Hands each symbol to the callback, in one SYMBOL_INFO with room for the longest name, until the
// callback returns FALSE.
void Report(const ScopeSymbols& scope, SymEnumSymbolsCallback callback, void* context)
{
    std::size_t longest = 0;
    for (const ScopeSymbol& symbol : scope.symbols) {
        longest = std::max(longest, symbol.name.size());
    }
    std::vector<DWORD64> storage((sizeof(SYMBOL_INFO) + longest + sizeof(DWORD64)) / sizeof(DWORD64));
    auto* info = reinterpret_cast<SYMBOL_INFO*>(storage.data());
    for (const ScopeSymbol& symbol : scope.symbols) {
        std::fill(storage.begin(), storage.end(), 0);
        info->SizeOfStruct = sizeof(SYMBOL_INFO);
        info->TypeIndex = symbol.typeIndex;
        info->Size = symbol.size;
        info->ModBase = scope.moduleBase;
        info->Flags = symbol.flags;
        info->Address = symbol.address;
        info->Tag = SymTagData;
        info->NameLen = static_cast<DWORD>(symbol.name.size());
        info->MaxNameLen = static_cast<DWORD>(longest + 1);
        std::memcpy(info->Name, symbol.name.c_str(), symbol.name.size() + 1);
        if (!callback(info, symbol.size, context)) {
            return;
        }
    }
}

} // namespace

void DropSymbolCaches(ProviderState& state)
{
    std::unordered_map<Dwarf_Addr, std::shared_ptr<const ScopeSymbols>>().swap(state.scopes);
    state.context.reset();
    std::unordered_map<Dwarf_Addr, TypeModule>().swap(state.typeModules);
}

} // namespace DebugHelp
} // namespace Qor

using namespace Qor::Platform;
using Qor::DebugHelp::State;

extern "C" {

// Chooses the frame whose variables SymEnumSymbols enumerates: the scopes at InstructionOffset,
// the lookup address the walk hands back. False outside every module or without DWARF there.
__attribute__((visibility("default"))) BOOL SymSetContext(HANDLE, IMAGEHLP_STACK_FRAME* frame, void*)
{
    auto& state = State();
    state.context.reset();
    if (frame == nullptr) {
        return kFALSE;
    }
    state.context = Qor::DebugHelp::ScopesAt(state, frame->InstructionOffset);
    return state.context != nullptr ? kTRUE : kFALSE;
}

// Hands each variable of the chosen frame to `callback`, innermost scope first, until it returns
// FALSE. The base and mask are not used: the frame's own module is enumerated, every name.
__attribute__((visibility("default"))) BOOL SymEnumSymbols(HANDLE, DWORD64, const char*, SymEnumSymbolsCallback callback,
                                                           void* context)
{
    const std::shared_ptr<const Qor::DebugHelp::ScopeSymbols> scope = State().context;
    if (scope == nullptr || callback == nullptr) {
        return kFALSE;
    }
    Qor::DebugHelp::Report(*scope, callback, context);
    return kTRUE;
}

} // extern "C"
