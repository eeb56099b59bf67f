// SymbolValueText.cpp - basic-type names and value texts.
#include "ErrorHandling/DebugHelp/SymbolValueText.h"

#include "Infrastructure/QorCore/StringTools.h"
#include "Infrastructure/QorCore/WindowsErrorMessage.h"
#include "Platform/ErrorText.h"
#include "Platform/SymbolTypes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace MSWindows {

namespace Platform = Qor::Platform;

namespace {

// Turns the raw bytes of a value, given its basic type code and length, into readable text, and
// the code itself into a type name. BasicValueText is the dispatcher: it empties the output, turns
// away "no type" and empty input, then picks a helper by type. The integer, float and
// wide-character helpers check the width they are about to load against the bytes at hand and fail
// without touching the text. The word and result-code helpers copy what there is and cannot fail.
// Nothing is shared between calls. The 128-bit aliases need their own digit routines because
// std::to_string has no overload for them.
typedef __int128 Int128;
typedef unsigned __int128 UInt128;

// Digits come out lowest first and are reversed at the end: 120 collects "021" and returns "120".
// The loop tests after the first digit, so zero gives "0" and not an empty string.
std::string UInt128Text(UInt128 value)
{
    std::string digits;
    do {
        digits += static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    } while (value != 0);
    return std::string(digits.rbegin(), digits.rend());
}

// Negation is done in the unsigned type, where wrapping is defined: for -5 the cast gives 2^128 -
// 5, and zero minus that is 5, printed as "-5".
std::string Int128Text(Int128 value)
{
    // The magnitude of the most negative value fits the unsigned type.
    return value < 0 ? "-" + UInt128Text(UInt128(0) - static_cast<UInt128>(value)) : UInt128Text(static_cast<UInt128>(value));
}

bool IsIntegerWidth(std::uint64_t length) { return length == 1 || length == 2 || length == 4 || length == 8 || length == 16; }

bool IntegerText(bool isSigned, std::uint64_t length, const unsigned char* bytes, std::size_t available, std::string& text)
{
    // A length that is no integer width, such as 0 or 3, is read as 4 bytes. The check below uses
    // this width and not the length, so length 3 with only 3 bytes at hand fails.
    const std::uint64_t width = IsIntegerWidth(length) ? length : 4;
    if (width > available) {
        return false;
    }
    switch (width) {
    case 1:
        // The 8-bit types promote to int here, so the byte prints as a number and not as a
        // character: 0xFF gives "-1" signed and "255" unsigned.
        text = isSigned ? std::to_string(LoadValue<std::int8_t>(bytes)) : std::to_string(LoadValue<std::uint8_t>(bytes));
        break;
    case 2:
        text = isSigned ? std::to_string(LoadValue<std::int16_t>(bytes)) : std::to_string(LoadValue<std::uint16_t>(bytes));
        break;
    case 8:
        text = isSigned ? std::to_string(LoadValue<std::int64_t>(bytes)) : std::to_string(LoadValue<std::uint64_t>(bytes));
        break;
    case 16:
        text = isSigned ? Int128Text(LoadValue<Int128>(bytes)) : UInt128Text(LoadValue<UInt128>(bytes));
        break;
    // Only width 4 gets here, either as the real length or as the replacement for an odd one.
    default:
        text = isSigned ? std::to_string(LoadValue<std::int32_t>(bytes)) : std::to_string(LoadValue<std::uint32_t>(bytes));
    }
    return true;
}

bool FloatText(std::uint64_t length, const unsigned char* bytes, std::size_t available, std::string& text)
{
    // Lengths other than 8 and 16 are read as float. The sizes are those of the types loaded
    // below, so the check covers exactly the bytes that LoadValue copies.
    const std::size_t width = length == 8 ? sizeof(double) : length == 16 ? sizeof(long double) : sizeof(float);
    if (width > available) {
        return false;
    }
    // A new stream has the default precision of six significant digits: 3.14159265 becomes
    // "3.14159".
    std::ostringstream stream;
    if (length == 8) {
        stream << LoadValue<double>(bytes);
    } else if (length == 16) {
        stream << LoadValue<long double>(bytes);
    } else {
        stream << LoadValue<float>(bytes);
    }
    text = stream.str();
    return true;
}

bool WideCharText(std::uint64_t length, const unsigned char* bytes, std::size_t available, std::string& text)
{
    // This condition must match the load below: two bytes for length 2, a whole wchar_t of this
    // platform for any other length.
    if (available < (length == 2 ? 2u : sizeof(wchar_t))) {
        return false;
    }
    // The two-byte form goes through the unsigned char16_t, so a unit such as 0xFFFD is widened
    // with zeros and not with its sign.
    const wchar_t character = length == 2 ? static_cast<wchar_t>(LoadValue<char16_t>(bytes)) : LoadValue<wchar_t>(bytes);
    text = NarrowText(&character, 1);
    return true;
}

// A prefix and the first four bytes (fewer when fewer were read) as a number.
std::string WordText(const char* prefix, const unsigned char* bytes, std::size_t available)
{
    // Starting from zero makes missing high bytes read as zero on a little-endian machine: the two
    // bytes 34 12 give 0x1234.
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, std::min(sizeof word, available));
    return prefix + HexText(word);
}

// The code always appears in hexadecimal; the system's message follows in parentheses only when
// the code is a known error. Short input is padded with zeros as in WordText.
std::string ResultCodeText(const unsigned char* bytes, std::size_t available)
{
    std::uint32_t code = 0;
    std::memcpy(&code, bytes, std::min(sizeof code, available));
    std::string text = HexText(code);
    if (Platform::IsKnownError(static_cast<int>(code))) {
        text += " (" + Qor::Core::StringTools::TrimEnd(GetWindowsErrorMessage(code)) + ")";
    }
    return text;
}

// Only lengths 8 and 2 have names of their own; 1, 4 and 16 all give "int".
const char* IntegerName(std::uint64_t length) { return length == 8 ? "_int64" : length == 2 ? "short" : "int"; }

} // namespace

// The parameter is unsigned and 64 bits wide, so a negative signed argument is sign-extended
// first: -1 prints sixteen f digits.
std::string HexText(std::uint64_t value)
{
    std::ostringstream stream;
    stream << "0x" << std::hex << value;
    return stream.str();
}

// The length matters only for btInt and btUInt, where 2 gives "short" and "unsigned short"; the
// other names depend on the code alone.
std::string BasicTypeName(std::uint32_t basicType, std::uint64_t length)
{
    switch (basicType) {
    case Platform::btNoType: return "[NO TYPE]";
    case Platform::btVoid: return "void";
    case Platform::btChar: return "char";
    case Platform::btWChar: return "UNICODE_CHAR";
    case Platform::btInt: return IntegerName(length);
    case Platform::btUInt: return std::string("unsigned ") + IntegerName(length);
    case Platform::btFloat: return "float";
    case Platform::btBCD: return "BCD";
    case Platform::btBool: return "bool";
    case Platform::btLong: return "long";
    case Platform::btULong: return "unsigned long";
    case Platform::btCurrency: return "CURRENCY";
    case Platform::btDate: return "DATE";
    case Platform::btVariant: return "VARIANT";
    case Platform::btComplex: return "COMPLEX";
    case Platform::btBit: return "bit";
    case Platform::btBSTR: return "BSTR";
    case Platform::btHresult: return "HRESULT";
    default: return "[UNKNOWN BasicType]";
    }
}

bool BasicValueText(std::uint32_t basicType, std::uint64_t length, const unsigned char* bytes, std::size_t available,
                    std::string& text)
{
    // The helpers write the text only on success, so clearing it here is what leaves it empty
    // after a failure.
    text.clear();
    // The void, char and bool cases read bytes[0] without a check of their own and rely on this
    // test for zero bytes.
    if (basicType == Platform::btNoType || available == 0) {
        return false;
    }
    switch (basicType) {
    case Platform::btVoid: text = HexText(bytes[0]); return true;
    case Platform::btChar: text.assign(1, static_cast<char>(bytes[0])); return true;
    case Platform::btWChar: return WideCharText(length, bytes, available, text);
    case Platform::btInt:
    case Platform::btLong: return IntegerText(true, length, bytes, available, text);
    case Platform::btUInt:
    case Platform::btULong: return IntegerText(false, length, bytes, available, text);
    case Platform::btFloat: return FloatText(length, bytes, available, text);
    case Platform::btBCD: text = WordText("BCD: ", bytes, available); return true;
    // The first byte alone decides, whatever the length.
    case Platform::btBool: text = bytes[0] != 0 ? "true" : "false"; return true;
    case Platform::btCurrency: text = WordText("CURRENCY: ", bytes, available); return true;
    case Platform::btDate: text = WordText("DATE: ", bytes, available); return true;
    // These two succeed with an empty text, so a caller cannot take an empty text for failure.
    case Platform::btVariant:
    case Platform::btBSTR: return true;
    case Platform::btComplex: text = WordText("COMPLEX: ", bytes, available); return true;
    case Platform::btBit: text = WordText("BIT: ", bytes, available); return true;
    case Platform::btHresult: text = ResultCodeText(bytes, available); return true;
    // An unknown code counts as success with a placeholder text, unlike btNoType, which fails.
    default: text = "[UNKNOWN BasicType]"; return true;
    }
}

std::string NarrowText(const wchar_t* text, std::size_t count)
{
    std::string result;
    // Room for the longest multi-byte character of any locale and its terminator.
    char buffer[MB_LEN_MAX + 1];
    for (std::size_t i = 0; i < count; ++i) {
        // wcstombs needs a terminated string. Converting one character at a time confines a failed
        // conversion to that character, which becomes "?" while the rest is kept.
        const wchar_t character[2] = {text[i], L'\0'};
        const std::size_t length = std::wcstombs(buffer, character, sizeof buffer);
        // wcstombs sees an empty string here and returns 0, so without this branch an embedded
        // null would vanish from the result.
        if (text[i] == L'\0') {
            result += '\0';
        } else if (length == static_cast<std::size_t>(-1)) {
            result += '?';
        } else {
            result.append(buffer, length);
        }
    }
    return result;
}

} // namespace MSWindows
