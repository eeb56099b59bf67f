// SymbolEnumContext.cpp - type queries and memory reads for the symbols of one frame.
#include "ErrorHandling/DebugHelp/SymbolEnumContext.h"

#include "ErrorHandling/DebugHelp/SymbolValueText.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Platform/ProcessMemory.h"

#include <algorithm>
#include <cwchar>

namespace MSWindows {

namespace Platform = Qor::Platform;

namespace {

// Wraps the provider's type queries and the memory reads needed to show one frame's symbols. The
// public constructor takes the query function and process handle from the DebugHelp instance, and
// the other one receives them directly. Name, Length and Children all go through Query, which adds
// the handle and the current moduleBase, so moduleBase must be set before a symbol's types are
// asked for. Failures come back as false, zero or empty values, not as exceptions.
constexpr SymbolEnumContext::DWORD kMaxChildren = 1024;

} // namespace

SymbolEnumContext::SymbolEnumContext(const Platform::STACKFRAME64& frame, const Platform::CONTEXT& registers,
                                     std::string& lastThisType, Qor::Core::CodeContext& codeContext, bool expandArrays,
                                     std::uint32_t depthLimit)
    : SymbolEnumContext(frame, registers, lastThisType, codeContext, expandArrays, depthLimit, nullptr, nullptr)
{
    // The delegated constructor has set both members to null, and they stay so without an
    // instance. Once loading is done, Instance takes no lock, so this may run with the debug-help
    // lock held.
    if (const boost::shared_ptr<DebugHelp> debugHelp = DebugHelp::Instance()) {
        m_getTypeInfo = debugHelp->m_functions->SymGetTypeInfo;
        m_process = debugHelp->m_process;
    }
}

SymbolEnumContext::SymbolEnumContext(const Platform::STACKFRAME64& frame, const Platform::CONTEXT& registers,
                                     std::string& lastThisType, Qor::Core::CodeContext& codeContext, bool expandArrays,
                                     std::uint32_t depthLimit, Platform::SymGetTypeInfoFunction getTypeInfo,
                                     Platform::HANDLE process)
    : frame(frame), registers(registers), lastThisType(lastThisType), codeContext(codeContext),
      expandArrays(expandArrays), depthLimit(depthLimit), moduleBase(0), m_getTypeInfo(getTypeInfo), m_process(process)
{
}

bool SymbolEnumContext::Query(DWORD typeId, Platform::IMAGEHLP_SYMBOL_TYPE_INFO kind, void* info) const
{
    return m_getTypeInfo != nullptr && m_getTypeInfo(m_process, moduleBase, typeId, kind, info);
}

bool SymbolEnumContext::QueryNumber(DWORD typeId, Platform::IMAGEHLP_SYMBOL_TYPE_INFO kind, DWORD& value) const
{
    // Only for kinds whose answer is a DWORD; a 64-bit answer such as the length would overrun
    // `value`.
    return Query(typeId, kind, &value);
}

std::uint64_t SymbolEnumContext::Length(DWORD typeId) const
{
    DWORD64 length = 0;
    return Query(typeId, Platform::TI_GET_LENGTH, &length) ? length : 0;
}

std::string SymbolEnumContext::Name(DWORD typeId) const
{
    wchar_t* name = nullptr;
    if (!Query(typeId, Platform::TI_GET_SYMNAME, &name) || name == nullptr) {
        return std::string();
    }
    // The provider allocates the name and the caller has to release it, so the text is copied
    // before LocalFree.
    const std::string text = NarrowText(name, std::wcslen(name));
    Platform::LocalFree(name);
    return text;
}

std::vector<SymbolEnumContext::DWORD> SymbolEnumContext::Children(DWORD typeId) const
{
    DWORD count = 0;
    if (!QueryNumber(typeId, Platform::TI_GET_CHILDRENCOUNT, count) || count == 0) {
        return std::vector<DWORD>();
    }
    // Bounds the buffer whatever count is reported: at most 2 + 1024 entries. A type with more
    // children yields its first 1024.
    count = std::min(count, kMaxChildren);
    // The record holds one id; the ids after it follow in the same buffer.
    std::vector<DWORD> buffer(2 + count, 0);
    Platform::TI_FINDCHILDREN_PARAMS* params = reinterpret_cast<Platform::TI_FINDCHILDREN_PARAMS*>(buffer.data());
    params->Count = count;
    params->Start = 0;
    if (!Query(typeId, Platform::TI_FINDCHILDREN, params)) {
        return std::vector<DWORD>();
    }
    // The first two entries are Count and Start. For three children the buffer has five entries
    // and the ids are entries 2 to 4.
    return std::vector<DWORD>(buffer.begin() + 2, buffer.end());
}

bool SymbolEnumContext::Read(DWORD64 address, void* buffer, std::size_t size) const
{
    return Platform::ReadProcessMemory(m_process, reinterpret_cast<const void*>(address), buffer, size, nullptr) != 0;
}

} // namespace MSWindows
