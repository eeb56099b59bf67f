// SymbolValueText.h - the names of basic types and the texts of their values (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace MSWindows {

// The value of type T in the bytes at `bytes`, whatever their alignment.
template <class T> T LoadValue(const unsigned char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// "0x" and the value in lower-case hexadecimal without leading zeros.
QORCORE_INTERNAL std::string HexText(std::uint64_t value);

// The name of a basic type (a BasicType code) of `length` bytes: "int", "unsigned _int64", ...
QORCORE_INTERNAL std::string BasicTypeName(std::uint32_t basicType, std::uint64_t length);

// The text of a value of a basic type from its first `available` bytes; integers and floating-point
// numbers are read at their own length (1, 2, 4, 8 or 16 bytes). False, with no text, for "no type"
// and for a value longer than the bytes at hand.
QORCORE_INTERNAL bool BasicValueText(std::uint32_t basicType, std::uint64_t length, const unsigned char* bytes,
                                     std::size_t available, std::string& text);

// Wide characters as multi-byte text in the current locale; a character that has no form there
// becomes "?".
QORCORE_INTERNAL std::string NarrowText(const wchar_t* text, std::size_t count);

} // namespace MSWindows
