// SymbolEnumContext.h - what the enumeration of one frame's symbols carries, and its type queries (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/DebugHelpApi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qor {
namespace Core {
class CodeContext;
} // namespace Core
} // namespace Qor

namespace MSWindows {

// Made by the walk for each frame and handed to the enumeration callback. It refers to the frame,
// the registers, the walk's last-`this` type name and the code context; they outlive it. Used
// under the debug-help lock only.
class QORCORE_INTERNAL SymbolEnumContext {
public:
    typedef Qor::Platform::DWORD DWORD;
    typedef Qor::Platform::DWORD64 DWORD64;

    // Copies the type-query function and the process handle from DebugHelp::Instance; without an
    // instance every query fails.
    SymbolEnumContext(const Qor::Platform::STACKFRAME64& frame, const Qor::Platform::CONTEXT& registers,
                      std::string& lastThisType, Qor::Core::CodeContext& codeContext, bool expandArrays,
                      std::uint32_t depthLimit);
    // The same with the type-query function and the process given.
    SymbolEnumContext(const Qor::Platform::STACKFRAME64& frame, const Qor::Platform::CONTEXT& registers,
                      std::string& lastThisType, Qor::Core::CodeContext& codeContext, bool expandArrays,
                      std::uint32_t depthLimit, Qor::Platform::SymGetTypeInfoFunction getTypeInfo,
                      Qor::Platform::HANDLE process);

    // One type query on the current module.
    bool Query(DWORD typeId, Qor::Platform::IMAGEHLP_SYMBOL_TYPE_INFO kind, void* info) const;
    bool QueryNumber(DWORD typeId, Qor::Platform::IMAGEHLP_SYMBOL_TYPE_INFO kind, DWORD& value) const;
    // The type's length in bytes; 0 when the query fails.
    std::uint64_t Length(DWORD typeId) const;
    // The type's or symbol's name; empty when the query fails.
    std::string Name(DWORD typeId) const;
    // The ids of the type's children, at most 1024; none when a query fails.
    std::vector<DWORD> Children(DWORD typeId) const;
    // All `size` bytes at `address` of the process, or false.
    bool Read(DWORD64 address, void* buffer, std::size_t size) const;

    const Qor::Platform::STACKFRAME64& frame;
    const Qor::Platform::CONTEXT& registers;
    std::string& lastThisType;
    Qor::Core::CodeContext& codeContext;
    const bool expandArrays;
    const std::uint32_t depthLimit;
    // The composed names of the symbols being expanded, outermost first.
    std::vector<std::string> namePath;
    // The module of the symbol being handled; every query names it.
    DWORD64 moduleBase;

private:
    Qor::Platform::SymGetTypeInfoFunction m_getTypeInfo;
    Qor::Platform::HANDLE m_process;
};

} // namespace MSWindows
