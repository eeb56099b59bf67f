// DebugSymbol.h - one symbol of a frame: its type resolved, its bytes read and shown as variables (internal).
#pragma once

#include "ErrorHandling/DebugHelp/SymbolEnumContext.h"
#include "ErrorHandling/DebugHelp/SymbolTypeNames.h"

#include <boost/shared_array.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace MSWindows {

// A symbol enumerated for a frame, or a member, element or pointee of one. Structures, arrays and
// pointers are expanded into further symbols with composed names ("s.x", "a[0]", "*p.x") down to
// the context's depth limit. Never throws for a symbol that cannot be typed or read: it is left
// out. Used under the debug-help lock only.
class QORCORE_INTERNAL DebugSymbol {
public:
    typedef Qor::Platform::DWORD DWORD;
    typedef Qor::Platform::DWORD64 DWORD64;

    // The empty symbol that members and elements start from.
    DebugSymbol();
    // Valid when the tag of info.TypeIndex is known.
    DebugSymbol(const Qor::Platform::SYMBOL_INFO& info, SymbolEnumContext& context);
    virtual ~DebugSymbol();

    // Qualifies the symbol, resolves it and shows it; true when it was handled.
    bool Report();
    // Composes the type name by following the working type; false when a query it needs fails.
    bool ResolveType();
    // Reads the symbol's bytes; false, with "{Failed to Determine Address}" for a register or
    // frame-relative symbol, when they cannot be read.
    bool ReadValue();
    // Formats the value, stores it under the full name and expands the symbol.
    bool FormatAndRecord();

    bool IsValid() const { return m_valid; }
    const std::string& Name() const { return m_name; }
    const std::string& TypeName() const { return m_typeName; }
    const std::string& ValueText() const { return m_valueText; }

private:
    // Makes this the symbol of `typeId` (a type or a data symbol) at `address`; false when its tag
    // is unknown.
    bool Become(SymbolEnumContext& context, DWORD typeId, DWORD64 address, const std::string& name);
    // Moves the working type to the type of the working one and resolves it.
    bool ResolveNextType();
    bool MoveWorkingType(DWORD typeId);
    bool ResolveFunctionType();
    bool ResolveBaseType();
    std::string TypeNameOf(DWORD typeId);
    bool IsAddressKnown() const;
    bool IsUnrecorded() const;
    std::string FullName() const;

    void FormatPointer();
    void FormatArray();
    bool FormatBaseValue();
    // Text of up to `limit` bytes at `address`, halving the count after each failed read.
    bool ReadText(DWORD64 address, std::size_t unit, std::size_t limit, std::string& text) const;
    bool ReportString(StringKind kind);
    bool StringText(const unsigned char* object, StringKind kind, std::string& text) const;

    // Expands members, elements and the pointee; false when array elements were expanded.
    bool Expand();
    void ExpandMembers();
    void ExpandElements();
    void FollowPointer();
    bool ReportMember(DWORD childId, bool filtered);

    std::string m_name;
    std::string m_typeName;
    std::string m_valueText;
    DWORD64 m_address;
    DWORD m_size;
    DWORD m_tag;
    DWORD m_typeId;
    DWORD m_workTag;
    DWORD m_workTypeId;
    DWORD m_flags;
    DWORD64 m_value;
    DWORD m_register;
    DWORD m_basicType;
    std::uint64_t m_basicLength;
    DWORD m_count;
    // Types passed through while resolving; bounded, so that a cycle in the provider's types ends.
    unsigned m_resolutionSteps;
    bool m_shownAsText;
    bool m_valid;
    bool m_doNotExpand;
    SymbolEnumContext* m_context;
    boost::shared_array<unsigned char> m_bytes;
    std::size_t m_byteCount;
};

// The enumeration callback: shows the symbol through `context`, a SymbolEnumContext. Always TRUE,
// so the enumeration goes on; nothing is thrown out of it.
QORCORE_INTERNAL Qor::Platform::BOOL EnumerateSymbolCallback(Qor::Platform::SYMBOL_INFO* info, Qor::Platform::DWORD size,
                                                             void* context);

} // namespace MSWindows
