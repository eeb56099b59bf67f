// Symbols.cpp - modules, symbols and lines of addresses, read with libdw and cached.
#include "Platform/DebugHelp/ProviderState.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Qor {
namespace DebugHelp {

using namespace Platform;

namespace {

// At this many entries Resolve empties the whole cache instead of evicting single ones, so a run
// over many addresses cannot grow it without limit.
constexpr std::size_t kMaxCachedAddresses = 1 << 16;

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
    // Replaced before the parentheses are examined: in "ns::(anonymous namespace)::x" the closing
    // one would otherwise pass for the end of a parameter list, and the name would be cut to
    // "ns::".
    for (auto at = name.find(anonymous); at != std::string::npos; at = name.find(anonymous, at)) {
        name.replace(at, anonymous.size(), "{anonymous}");
    }
    // Cut here because a name without parentheses returns early below and would keep the suffix.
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
    // Scans back from the last ')' to its partner, stepping over nested pairs: for "f(void
    // (*)(int))" the depth goes 1, 2, 1, 2, 1, 0 and the cut falls right after "f".
    for (auto i = close + 1; i-- > 0;) {
        depth += name[i] == ')' ? 1 : name[i] == '(' ? -1 : 0;
        if (depth == 0) {
            open = i;
            break;
        }
    }
    // Without a partner, or with nothing in front of it, cutting would lose the name, so the text
    // stays whole.
    if (open == std::string::npos || open == 0) {
        return name;
    }
    name.erase(open);
    // The return type ends at the last blank outside brackets, before any operator's own symbol.
    const auto keyword = name.rfind("operator");
    // The search starts left of "operator": the '<' of "bool C::operator<" would unbalance the
    // depth, and the blank in "C::operator int" belongs to the name.
    const auto scopeEnd = keyword == std::string::npos ? name.size() : keyword;
    depth = 0;
    for (auto i = scopeEnd; i-- > 0;) {
        const char c = name[i];
        depth += (c == '>' || c == ')' || c == '}') ? 1 : (c == '<' || c == '(' || c == '{') ? -1 : 0;
        // A blank at a greater depth is part of a template argument: "ns::f<unsigned int>" has no
        // blank at depth 0 and is returned whole.
        if (c == ' ' && depth == 0) {
            return name.substr(i + 1);
        }
    }
    return name;
}

std::string SymbolText(const char* symbol, DWORD options)
{
    std::string name(symbol);
    // An ELF symbol version ("name@@VERSION") is not part of the mangled name and would make the
    // demangler reject it.
    const auto version = name.find('@');
    if (version != std::string::npos) {
        name.erase(version);
    }
    if ((options & kSYMOPT_UNDNAME) == 0) {
        return name;
    }
    int status = 0;
    // The result is malloc'ed, so it is freed once NameOnly has made its own string. A plain C
    // name such as "main" fails with a non-zero status and is returned undemangled.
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
    // The main file's path is preferred; libdw's module name stands in when no main file is known.
    // Either may be null, which becomes an empty string.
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
        // libdw reports how far the address lies into the symbol: address 0x401234 with offset
        // 0x34 gives a symbol start of 0x401200.
        info.symbolAddress = address - offset;
        info.symbolSize = symbol.st_size;
        // The options in force now are baked into the cached name, which is why SymSetOptions
        // clears the cache.
        info.symbolName = SymbolText(name, options);
    }
}

void ReadLine(AddressInfo& info, Dwarf_Addr address)
{
    Dwfl_Line* line = ::dwfl_module_getsrc(info.module, address);
    int number = 0;
    const char* file = line == nullptr ? nullptr : ::dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr);
    // Without line information hasLine keeps its default and SymGetLineFromAddr64 answers FALSE.
    if (file != nullptr) {
        info.hasLine = true;
        info.line = number;
        info.file = file;
    }
}

} // namespace

// The reference points into the cache. It survives later insertions, but not a clear, which a full
// cache, SymSetOptions, SymCleanup or a module change in RefreshModules brings about.
const AddressInfo& Resolve(ProviderState& state, Dwarf_Addr address)
{
    const auto known = state.addresses.find(address);
    if (known != state.addresses.end()) {
        return known->second;
    }
    if (state.addresses.size() >= kMaxCachedAddresses) {
        state.addresses.clear();
    }
    // The entry is made before the look-up, so an address outside every module is remembered too,
    // with a null module.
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
    // The unwind table of .eh_frame comes first, .debug_frame is the fallback. The table belongs
    // to libdw's module, so the caller must not free it; the bias is not handed back.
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
    // snprintf shortens a name that is too long for the field and still terminates it.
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
    // The caller sets MaxNameLength beforehand. The terminator goes behind the copied characters,
    // so the name buffer needs room for MaxNameLength + 1 bytes.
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
    // Points into the cached entry: the caller must not write to it, and must copy it before the
    // cache is cleared.
    line->FileName = const_cast<char*>(info.file.c_str());
    // The queried address itself is reported rather than the start of the line's code, so the
    // displacement that goes with it is 0.
    line->Address = address;
    if (displacement != nullptr) {
        *displacement = 0;
    }
    return kTRUE;
}

} // extern "C"
