// DebugSymbol.cpp - qualifying, resolving and expanding the symbols of a frame.
#include "ErrorHandling/DebugHelp/DebugSymbol.h"

#include "ErrorHandling/DebugHelp/SymbolValueText.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/CodeContext.h"
#include "Platform/LoadOrder.h"

#include <boost/functional/hash.hpp>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace MSWindows {

namespace Platform = Qor::Platform;

namespace {

// Turns one symbol of a stack frame into named value texts in the context's code context, then
// walks into its members, array elements and pointee. EnumerateSymbolCallback builds a symbol and
// calls Report, which resolves the type, then reads, formats, records and expands; expansion sends
// child symbols through Report again. The symbol's own type is kept in m_tag and m_typeId, while
// m_workTag and m_workTypeId run ahead along the type chain. Symbols of a walk share the context,
// whose namePath supplies the outer name. Become has to succeed before the rest can be used.
typedef std::pair<Platform::DWORD64, Platform::DWORD> MemberKey;

// The child positions of a type that qualified when it was first expanded, by module and type id
// (type ids are numbered per module). Guarded by the debug-help lock; made before the shared
// instance and released after it, so that every walk finds it.
std::unordered_map<MemberKey, std::vector<std::size_t>, boost::hash<MemberKey>> g_memberCache QOR_INIT(KEYS);

constexpr unsigned kMaxResolutionSteps = 64;

bool IsShownMemberTag(Platform::DWORD tag)
{
    return tag == Platform::SymTagUDT || tag == Platform::SymTagPointerType || tag == Platform::SymTagArrayType ||
           tag == Platform::SymTagBaseType;
}

} // namespace

DebugSymbol::DebugSymbol()
    : m_address(0), m_size(0), m_tag(0), m_typeId(0), m_workTag(0), m_workTypeId(0), m_flags(0), m_value(0),
      m_register(0), m_basicType(0), m_basicLength(0), m_count(0), m_resolutionSteps(0), m_shownAsText(false), m_valid(false),
      m_doNotExpand(false), m_context(nullptr), m_byteCount(0)
{
}

DebugSymbol::DebugSymbol(const Platform::SYMBOL_INFO& info, SymbolEnumContext& context) : DebugSymbol()
{
    const char* name = info.Name;
    // The remaining fields are taken over once the tag is known; otherwise they stay zero and
    // IsValid answers false.
    if (Become(context, info.TypeIndex, info.Address, std::string(name, std::strlen(name)))) {
        m_size = info.Size;
        m_flags = info.Flags;
        m_value = info.Value;
        m_register = info.Register;
    }
}

DebugSymbol::~DebugSymbol() {}

bool DebugSymbol::Become(SymbolEnumContext& context, DWORD typeId, DWORD64 address, const std::string& name)
{
    m_context = &context;
    DWORD tag = 0;
    if (!context.QueryNumber(typeId, Platform::TI_GET_SYMTAG, tag)) {
        return false;
    }
    m_tag = m_workTag = tag;
    m_typeId = m_workTypeId = typeId;
    m_address = address;
    m_name = name;
    m_valid = true;
    return true;
}

// A symbol whose address is not known here records nothing, whatever its type: its value cannot be
// read. Only one named "this" is resolved, since later frames compare their `this` with its type;
// a symbol of a type tag keeps its name through the resolution, a data symbol takes the name of
// its own id.
bool DebugSymbol::IsUnrecorded() const
{
    if (IsAddressKnown() || m_name == "this") {
        return false;
    }
    switch (m_tag) {
    case Platform::SymTagBaseType:
    case Platform::SymTagUDT:
    case Platform::SymTagEnum:
    case Platform::SymTagPointerType:
    case Platform::SymTagArrayType:
    case Platform::SymTagFunctionType:
        return true;
    case Platform::SymTagData:
        return m_context->Name(m_typeId) != "this";
    default:
        return false;
    }
}

bool DebugSymbol::Report()
{
    // Functions and unrecorded symbols drop out before any type is resolved; the tests below need
    // the m_typeName and m_tag that ResolveType sets.
    if (m_tag == Platform::SymTagFunction || IsUnrecorded() || !ResolveType()) {
        return false;
    }
    // For a std:: string the text is recorded in place of its internal members. A pointer to one
    // has the pointer tag here and takes the general path.
    if (m_tag == Platform::SymTagUDT && m_typeName.compare(0, 5, "std::") == 0) {
        const StringKind kind = StringKindOf(m_typeName);
        if (kind != StringKind::None) {
            return ReportString(kind);
        }
        if (IsStringStream(m_typeName)) {
            return false;
        }
    }
    if (m_tag == Platform::SymTagBaseClass || m_tag == Platform::SymTagThunk) {
        return true;
    }
    if (IsSkippedType(m_typeName)) {
        return false;
    }
    if (m_name == "this") {
        // A `this` of the same type as the last one is left out. The type is stored before the
        // value is read, so a `this` without a known address also counts for later frames.
        if (m_typeName == m_context->lastThisType) {
            return false;
        }
        m_context->lastThisType = m_typeName;
    }
    return FormatAndRecord();
}

bool DebugSymbol::MoveWorkingType(DWORD typeId)
{
    DWORD tag = 0;
    // Counted before the query, so 64 moves are allowed and the 65th fails. A pointer type that
    // leads back to itself ends in false instead of endless recursion.
    if (++m_resolutionSteps > kMaxResolutionSteps || !m_context->QueryNumber(typeId, Platform::TI_GET_SYMTAG, tag)) {
        return false;
    }
    m_workTypeId = typeId;
    m_workTag = tag;
    return true;
}

bool DebugSymbol::ResolveNextType()
{
    DWORD type = 0;
    return m_context->QueryNumber(m_workTypeId, Platform::TI_GET_TYPE, type) && MoveWorkingType(type) && ResolveType();
}

// Works recursively: the calls move the working type inward, and the suffixes are added as they
// return. A pointer to a pointer to char passes two pointer types and the base type, then comes
// back as "char * *".
bool DebugSymbol::ResolveType()
{
    SymbolEnumContext& context = *m_context;
    DWORD type = 0;
    switch (m_workTag) {
    case Platform::SymTagData:
        if (!context.QueryNumber(m_workTypeId, Platform::TI_GET_TYPE, type)) {
            return false;
        }
        m_name = context.Name(m_workTypeId);
        if (!MoveWorkingType(type)) {
            return false;
        }
        // From here the symbol counts as its type: reading, formatting and expansion choose by
        // this tag, no longer by the data tag.
        m_tag = m_workTag;
        m_typeId = m_workTypeId;
        return ResolveType();
    case Platform::SymTagUDT:
    case Platform::SymTagEnum:
        m_typeName = context.Name(m_workTypeId);
        return true;
    case Platform::SymTagFunctionType:
        return ResolveFunctionType();
    case Platform::SymTagPointerType:
        if (!ResolveNextType()) {
            return false;
        }
        m_typeName += " *";
        return true;
    case Platform::SymTagArrayType: {
        DWORD count = 0;
        context.QueryNumber(m_workTypeId, Platform::TI_GET_COUNT, count);
        // True for the symbol's own array type, not for an array nested in it or reached through a
        // pointer, so m_count is the outermost length.
        if (m_workTypeId == m_typeId) {
            m_count = count;
        }
        if (!ResolveNextType()) {
            return false;
        }
        m_typeName += "[" + std::to_string(count) + "]";
        return true;
    }
    case Platform::SymTagBaseType:
        return ResolveBaseType();
    case Platform::SymTagBaseClass:
        if (!context.QueryNumber(m_workTypeId, Platform::TI_GET_TYPE, type)) {
            return false;
        }
        m_name = context.Name(type);
        return MoveWorkingType(type) && ResolveType();
    case Platform::SymTagFunctionArgType:
        return ResolveNextType();
    case Platform::SymTagVTable:
        m_typeName = "__vfptr";
        m_name = context.Name(m_workTypeId);
        return true;
    default:
        return true;
    }
}

// "ret( a, b )": the return type, then the argument types, which are the function type's children.
bool DebugSymbol::ResolveFunctionType()
{
    DWORD returnType = 0;
    std::string name =
        m_context->QueryNumber(m_workTypeId, Platform::TI_GET_TYPE, returnType) ? TypeNameOf(returnType) : std::string();
    name += "( ";
    const std::vector<DWORD> arguments = m_context->Children(m_workTypeId);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        name += (i == 0 ? "" : ", ") + TypeNameOf(arguments[i]);
    }
    m_typeName = name + " )";
    // TypeNameOf turns a failure into an empty name, so running out of steps has to be tested here
    // to fail the whole type.
    return m_resolutionSteps <= kMaxResolutionSteps;
}

bool DebugSymbol::ResolveBaseType()
{
    DWORD basicType = 0;
    if (!m_context->QueryNumber(m_workTypeId, Platform::TI_GET_BASETYPE, basicType)) {
        return false;
    }
    m_basicType = basicType;
    m_basicLength = m_context->Length(m_workTypeId);
    m_typeName = BasicTypeName(basicType, m_basicLength);
    return true;
}

std::string DebugSymbol::TypeNameOf(DWORD typeId)
{
    DebugSymbol type;
    // The count goes into the helper symbol and back out, so a signature that contains itself
    // through its arguments uses up one shared limit.
    type.m_resolutionSteps = m_resolutionSteps;
    const bool resolved = type.Become(*m_context, typeId, 0, std::string()) && type.ResolveType();
    m_resolutionSteps = type.m_resolutionSteps;
    return resolved ? type.m_typeName : std::string();
}

std::string DebugSymbol::FullName() const
{
    if (m_context->namePath.empty()) {
        return m_name;
    }
    const std::string& outer = m_context->namePath.back();
    if (m_name.empty()) {
        return outer;
    }
    // With outer "s", "x" gives "s.x"; with outer "a", "[0]" gives "a[0]". A pointee has an empty
    // name and took the outer one above.
    return m_name[0] == '[' ? outer + m_name : outer + "." + m_name;
}

bool DebugSymbol::FormatAndRecord()
{
    if (!ReadValue()) {
        return false;
    }
    switch (m_tag) {
    case Platform::SymTagPointerType:
        FormatPointer();
        break;
    case Platform::SymTagArrayType:
        FormatArray();
        break;
    case Platform::SymTagBaseType:
        if (!FormatBaseValue()) {
            return false;
        }
        break;
    default:
        break;
    }
    // The full name replaces the short one before Expand, which pushes m_name as the prefix for
    // the children. A structure has no value text, so it shows through its members alone.
    m_name = FullName();
    if (!m_name.empty() && !m_valueText.empty()) {
        m_context->codeContext.SetVariable(m_name, m_valueText);
    }
    return Expand();
}

bool DebugSymbol::Expand()
{
    SymbolEnumContext& context = *m_context;
    // With a depth limit of 2, s and s.a are expanded, while s.a.b is recorded but not entered,
    // because the path then holds two names.
    if (m_doNotExpand || context.namePath.size() >= context.depthLimit || m_tag == Platform::SymTagEnum ||
        m_tag == Platform::SymTagFunctionType) {
        return true;
    }
    // Worked out now because FollowPointer overwrites m_tag, and the pop at the end has to match
    // this push.
    const bool pushed = m_tag != Platform::SymTagBaseClass;
    if (pushed) {
        context.namePath.push_back(m_name);
    }
    bool handled = true;
    ExpandMembers();
    if (m_tag == Platform::SymTagArrayType && !m_shownAsText && context.expandArrays) {
        ExpandElements();
        handled = false;
    }
    // Comes last, since it turns this symbol into its pointee. A pointer already shown as text is
    // not followed.
    if (m_tag == Platform::SymTagPointerType && m_address != 0 && !m_shownAsText && pushed) {
        FollowPointer();
    }
    if (pushed) {
        context.namePath.pop_back();
    }
    return handled;
}

bool DebugSymbol::ReportMember(DWORD childId, bool filtered)
{
    DebugSymbol child;
    if (!child.Become(*m_context, childId, 0, std::string())) {
        return false;
    }
    if (filtered) {
        DWORD kind = Platform::DataIsUnknown;
        if (child.m_tag == Platform::SymTagData) {
            // Static, global and constant members have no place inside the object. A member whose
            // data kind cannot be queried is let through.
            if (m_context->QueryNumber(childId, Platform::TI_GET_DATAKIND, kind) &&
                (kind == Platform::DataIsGlobal || kind == Platform::DataIsStaticMember || kind == Platform::DataIsConstant)) {
                return false;
            }
        } else if (!IsShownMemberTag(child.m_tag)) {
            return false;
        }
    }
    DWORD offset = 0;
    // A failed query leaves 0, which puts the member at the start of its parent.
    m_context->QueryNumber(childId, Platform::TI_GET_OFFSET, offset);
    child.m_address = m_address + offset;
    return child.Report();
}

void DebugSymbol::ExpandMembers()
{
    const std::vector<DWORD> children = m_context->Children(m_typeId);
    if (children.empty()) {
        return;
    }
    const MemberKey key(m_context->moduleBase, m_typeId);
    const auto cached = g_memberCache.find(key);
    if (cached != g_memberCache.end()) {
        const std::vector<std::size_t> positions = cached->second;
        for (const std::size_t position : positions) {
            if (position < children.size()) {
                ReportMember(children[position], false);
            }
        }
        return;
    }
    std::vector<std::size_t> positions;
    for (std::size_t position = 0; position < children.size(); ++position) {
        // Positions whose report answers false are left out of later expansions. If the second of
        // three members is static and the others are handled, {0, 2} is stored.
        if (ReportMember(children[position], true)) {
            positions.push_back(position);
        }
    }
    // Stored after the loop: a type that points to itself is expanded inside it without a cache
    // entry, and the outermost result is written last.
    g_memberCache[key] = positions;
}

void DebugSymbol::ExpandElements()
{
    DWORD elementType = 0;
    // An array of no elements (int[0], a flexible array member) has none to read: the bytes at
    // its address belong to whatever follows it.
    if (m_count == 0 || !m_context->QueryNumber(m_typeId, Platform::TI_GET_TYPE, elementType)) {
        return;
    }
    const std::uint64_t length = m_context->Length(elementType);
    const DWORD last = m_count - 1;
    // Five elements of 4 bytes at A give [0] at A and [4] at A + 16. The last is tried only when
    // the first was handled, and a single element is shown once.
    for (const DWORD index : {DWORD(0), last}) {
        DebugSymbol element;
        if (!element.Become(*m_context, elementType, m_address + index * length, "[" + std::to_string(index) + "]") ||
            !element.Report() || last == 0) {
            return;
        }
    }
}

void DebugSymbol::FollowPointer()
{
    SymbolEnumContext& context = *m_context;
    // Replaces the prefix that Expand pushed: "p" becomes "*p", and a pointer behind it becomes
    // "**p" in turn.
    context.namePath.back() = "*" + m_name;
    const std::uint64_t length = context.Length(m_typeId);
    DWORD64 pointer = 0;
    if (length == 0 || !context.Read(m_address, &pointer, std::min<std::uint64_t>(length, sizeof pointer))) {
        return;
    }
    if (length != sizeof pointer) {
        pointer &= 0xffffffffu;
    }
    DWORD pointee = 0;
    DWORD tag = 0;
    if (pointer == 0 || !context.QueryNumber(m_typeId, Platform::TI_GET_TYPE, pointee) ||
        !context.QueryNumber(pointee, Platform::TI_GET_SYMTAG, tag)) {
        return;
    }
    // The object is reused for the pointee. Its address is now absolute, so the flags are cleared
    // below, and the empty name makes FullName return the starred prefix. m_resolutionSteps runs
    // on, so a chain of pointers shares one limit.
    m_address = pointer;
    m_typeId = m_workTypeId = pointee;
    m_tag = m_workTag = tag;
    m_name.clear();
    m_typeName.clear();
    m_valueText.clear();
    m_flags = 0;
    // The pointee is read at its own length: a short one at the end of its memory stays readable.
    m_size = 0;
    Report();
}

Platform::BOOL EnumerateSymbolCallback(Platform::SYMBOL_INFO* info, Platform::DWORD, void* context)
{
    if (info == nullptr || context == nullptr) {
        return Platform::kTRUE;
    }
    SymbolEnumContext& symbols = *static_cast<SymbolEnumContext*>(context);
    try {
        symbols.moduleBase = info->ModBase;
        DebugSymbol symbol(*info, symbols);
        if (symbol.IsValid()) {
            // Empties what an exception during an earlier expansion may have left, since Expand
            // pops only on a normal return.
            symbols.namePath.clear();
            symbol.Report();
        }
    } catch (...) {
        // A value that cannot be stored (no memory) leaves the symbol out; the walk goes on.
        Qor::Platform::RethrowIfCancellation();
    }
    return Platform::kTRUE;
}

} // namespace MSWindows
