// DebugSymbolValues.cpp - reading a symbol's bytes and turning them into its value text.
#include "ErrorHandling/DebugHelp/DebugSymbol.h"

#include "ErrorHandling/DebugHelp/FillPattern.h"
#include "ErrorHandling/DebugHelp/SymbolValueText.h"
#include "Infrastructure/QorCore/CodeContext.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace MSWindows {

namespace Platform = Qor::Platform;

namespace {

// Reads the bytes behind a resolved symbol and turns them into the text that is recorded for it.
// ReadValue runs first and fills m_bytes, from which FormatPointer and FormatBaseValue work;
// arrays and string objects read their own memory instead. Memory that holds a fill pattern is
// reported as uninitialized and not followed. The formatters also set m_shownAsText and
// m_doNotExpand, which steer the later expansion. A symbol with one of the flags below has no
// usable address and is not read.
constexpr Platform::DWORD kAddressFlags = Platform::kSYMFLAG_REGISTER | Platform::kSYMFLAG_REGREL | Platform::kSYMFLAG_FRAMEREL;
// The most bytes of a C text read at a character pointer or array.
constexpr std::size_t kTextLimit = 260;
// The most bytes of a string object's text that are shown.
constexpr std::size_t kStringLimit = 4096;
// The libstdc++ string object: text pointer, size, then the capacity or the local buffer.
constexpr std::size_t kStringObjectSize = 32;
constexpr std::size_t kLocalBufferOffset = 16;
constexpr std::size_t kLocalBufferBytes = 16;

// The characters of `bytes` up to the first zero one, as multi-byte text.
std::string TextOf(const unsigned char* bytes, std::size_t count, std::size_t unit)
{
    if (unit == 1) {
        const unsigned char* end = std::find(bytes, bytes + count, 0);
        return std::string(bytes, end);
    }
    std::vector<wchar_t> characters;
    // A trailing part of a character is ignored: 65 bytes in units of 4 give 16 characters.
    for (std::size_t i = 0; i + unit <= count; i += unit) {
        const wchar_t character = unit == 2 ? static_cast<wchar_t>(LoadValue<char16_t>(bytes + i)) : LoadValue<wchar_t>(bytes + i);
        if (character == L'\0') {
            break;
        }
        characters.push_back(character);
    }
    return NarrowText(characters.data(), characters.size());
}

std::string Quoted(const std::string& text) { return " \"" + text + "\""; }

} // namespace

bool DebugSymbol::IsAddressKnown() const { return (m_flags & kAddressFlags) == 0; }

bool DebugSymbol::ReadValue()
{
    // The registers of an outer frame are not known here, nor is its frame base.
    if (!IsAddressKnown()) {
        m_valueText = "{Failed to Determine Address}";
        return false;
    }
    // An array's bytes are not held in m_bytes; FormatArray and ExpandElements read what they
    // show.
    if (m_tag == Platform::SymTagArrayType) {
        return true;
    }
    // Members, elements and pointees come without a size and take the length of their type, cut to
    // what a DWORD holds.
    if (m_size == 0) {
        // A pointer's bytes are the pointer itself, whatever it points to.
        const DWORD type = m_tag == Platform::SymTagPointerType ? m_typeId : m_workTypeId;
        m_size = static_cast<DWORD>(std::min<std::uint64_t>(m_context->Length(type), UINT32_MAX));
    }
    // At least one byte, so that a type of length 0 still gives the formatters a buffer.
    m_byteCount = std::max<std::size_t>(m_size, 1);
    m_bytes.reset(new unsigned char[m_byteCount]());
    return m_context->Read(m_address, m_bytes.get(), m_byteCount);
}

bool DebugSymbol::ReadText(DWORD64 address, std::size_t unit, std::size_t limit, std::string& text) const
{
    std::vector<unsigned char> bytes(limit);
    // From 260 the counts go to 130, 65, 32 and on down to 1, so with 40 readable bytes the text
    // comes from the first 32.
    for (std::size_t count = limit; count > 0; count /= 2) {
        if (m_context->Read(address, bytes.data(), count)) {
            text = TextOf(bytes.data(), count, unit);
            return true;
        }
    }
    return false;
}

void DebugSymbol::FormatPointer()
{
    const std::size_t size = std::min<std::size_t>(std::max<DWORD>(m_size, 1), m_byteCount);
    if (IsFillPattern(m_bytes.get(), size)) {
        m_valueText = "{Uninitialized Pointer}";
        m_doNotExpand = true;
        return;
    }
    DWORD64 pointer = 0;
    std::memcpy(&pointer, m_bytes.get(), std::min(size, sizeof pointer));
    // A 4-byte pointer fills half of the variable, and the mask keeps its low 32 bits.
    if (m_size != sizeof pointer) {
        pointer &= 0xffffffffu;
    }
    m_valueText = HexText(pointer);
    const bool narrow = m_typeName == "char *";
    std::string text;
    // A failed read leaves the bare address and m_shownAsText false, so Expand may still follow
    // the pointer.
    if ((narrow || m_typeName == "wchar_t *") && ReadText(pointer, narrow ? 1 : sizeof(wchar_t), kTextLimit, text)) {
        m_shownAsText = true;
        m_valueText += Quoted(text);
    }
}

void DebugSymbol::FormatArray()
{
    DWORD elementType = 0;
    DWORD tag = 0;
    DWORD basicType = 0;
    // Other element types leave the value text empty, and the array itself is then not recorded.
    if (!m_context->QueryNumber(m_typeId, Platform::TI_GET_TYPE, elementType) ||
        !m_context->QueryNumber(elementType, Platform::TI_GET_SYMTAG, tag) || tag != Platform::SymTagBaseType ||
        !m_context->QueryNumber(elementType, Platform::TI_GET_BASETYPE, basicType) ||
        (basicType != Platform::btChar && basicType != Platform::btWChar)) {
        return;
    }
    // A unit of 0 could keep the loop in TextOf from advancing.
    const std::uint64_t unit = std::max<std::uint64_t>(m_context->Length(elementType), 1);
    // The text stays inside the array when its length is known.
    const std::uint64_t arrayBytes = unit * m_count;
    // Ten characters of 4 bytes give a limit of 40, while 1000 of 1 byte are cut to 260.
    const std::size_t limit = arrayBytes == 0 ? kTextLimit : static_cast<std::size_t>(std::min<std::uint64_t>(arrayBytes, kTextLimit));
    std::string text;
    if (ReadText(m_address, static_cast<std::size_t>(unit), limit, text)) {
        m_shownAsText = true;
        m_valueText = Quoted(text);
    }
}

bool DebugSymbol::FormatBaseValue()
{
    const std::size_t length = m_basicLength == 0 ? m_byteCount : std::min<std::size_t>(m_basicLength, m_byteCount);
    if (IsFillPattern(m_bytes.get(), length)) {
        m_valueText = "{Uninitialized}";
        m_doNotExpand = true;
        return true;
    }
    return BasicValueText(m_basicType, m_basicLength, m_bytes.get(), m_byteCount, m_valueText);
}

bool DebugSymbol::StringText(const unsigned char* object, StringKind kind, std::string& text) const
{
    const std::size_t unit = kind == StringKind::Narrow ? 1 : sizeof(wchar_t);
    const DWORD64 pointer = LoadValue<DWORD64>(object);
    const DWORD64 size = LoadValue<DWORD64>(object + 8);
    const bool local = pointer == m_address + kLocalBufferOffset;
    // The local buffer of 16 bytes holds 15 characters of 1 byte or 3 of 4 bytes, plus the
    // terminating zero. Otherwise the same place holds the capacity. A size above it cannot belong
    // to a valid string, so the object is refused.
    const DWORD64 capacity = local ? kLocalBufferBytes / unit - 1 : LoadValue<DWORD64>(object + kLocalBufferOffset);
    if (size > capacity) {
        return false;
    }
    // The size counts characters, so the byte limit is divided by the unit: 4096 narrow ones or
    // 1024 of 4 bytes. An empty string needs no read, and zeros inside a narrow text are kept.
    const std::size_t units = static_cast<std::size_t>(std::min<DWORD64>(size, kStringLimit / unit));
    std::vector<unsigned char> bytes(units * unit);
    if (!bytes.empty() && !m_context->Read(pointer, bytes.data(), bytes.size())) {
        return false;
    }
    if (unit == 1) {
        text.assign(bytes.begin(), bytes.end());
    } else {
        std::vector<wchar_t> characters(units);
        std::memcpy(characters.data(), bytes.data(), bytes.size());
        text = NarrowText(characters.data(), units);
    }
    return true;
}

bool DebugSymbol::ReportString(StringKind kind)
{
    unsigned char object[kStringObjectSize];
    if (!IsAddressKnown() || !m_context->Read(m_address, object, sizeof object)) {
        return false;
    }
    std::string text;
    // Tested before StringText, which would take the pattern for a pointer and a size.
    if (IsFillPattern(object, sizeof object)) {
        text = "{Uninitialized Object}";
    } else if (!StringText(object, kind, text)) {
        return false;
    }
    m_name = FullName();
    // Unlike FormatAndRecord, this stores an empty text too, so an empty string still appears as a
    // variable.
    if (!m_name.empty()) {
        m_context->codeContext.SetVariable(m_name, text);
    }
    return true;
}

} // namespace MSWindows
