// StringTools.h - free functions on narrow and wide strings: split, join, trim, wrap, case, escaped arrays, numbers.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Types.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace Qor {
namespace Core {

// The library's wide-character string.
typedef std::wstring TUnicodeStr;

// None of these functions raises errors; none keeps state, so all may run on any thread.
namespace StringTools {

// Replaces pieces with the stretches of text between the non-overlapping occurrences of the whole
// delimiter, searched from the left; empty stretches are kept ("a,b," gives "a", "b", ""; the empty
// text gives one empty piece). An empty delimiter gives the whole text as the one piece.
// Returns the number of pieces.
QORCORE_API int Split(const std::string& text, const std::string& delimiter, std::vector<std::string>& pieces);
QORCORE_API int Split(const TUnicodeStr& text, const TUnicodeStr& delimiter, std::vector<TUnicodeStr>& pieces);

// The pieces in order with the separator between each two; no pieces give the empty string.
QORCORE_API std::string Join(const std::vector<std::string>& pieces, const std::string& separator = "");
QORCORE_API TUnicodeStr Join(const std::vector<TUnicodeStr>& pieces, const TUnicodeStr& separator = L"");

// Copies without the leading (TrimStart), trailing (TrimEnd) or both (TrimWS) runs of whitespace,
// whitespace being what isspace (iswspace) accepts.
QORCORE_API std::string TrimStart(const std::string& text);
QORCORE_API std::string TrimEnd(const std::string& text);
QORCORE_API std::string TrimWS(const std::string& text);
QORCORE_API TUnicodeStr TrimStart(const TUnicodeStr& text);
QORCORE_API TUnicodeStr TrimEnd(const TUnicodeStr& text);
QORCORE_API TUnicodeStr TrimWS(const TUnicodeStr& text);

// Wraps the text into lines of about width characters, cut at whitespace and joined by breakChar.
// The whitespace at a cut is dropped; a word longer than the width is never cut, so widths 0 to 2
// put each word on a line of its own; a text of whitespace only gives the empty text.
QORCORE_API std::string LineBreaks(const std::string& text, uint64 width, char breakChar = '\n');
QORCORE_API TUnicodeStr LineBreaks(const TUnicodeStr& text, uint64 width, wchar_t breakChar = L'\n');

// Copies with every character passed through tolower/toupper (towlower/towupper) of the current C locale.
QORCORE_API std::string DownCase(const std::string& text);
QORCORE_API std::string UpCase(const std::string& text);
QORCORE_API TUnicodeStr DownCase(const TUnicodeStr& text);
QORCORE_API TUnicodeStr UpCase(const TUnicodeStr& text);

// True exactly when DownCase(text) is "1", "t" or "true"; whitespace is not trimmed.
QORCORE_API bool ToBool(const std::string& text);
QORCORE_API bool ToBool(const TUnicodeStr& text);

// Inserts a backslash before every separator and every backslash, in place. The separator 0
// escapes nothing.
QORCORE_API void Escape(std::string& text, char separator);
// Removes every backslash in place, keeping the character after it unexamined; a trailing
// backslash is dropped. The separator does not change the result.
QORCORE_API void UnEscape(std::string& text, char separator);

// Replaces out with the escaped items joined by the separator; no items give the empty string.
QORCORE_API void Array2Str(const std::vector<std::string>& items, char separator, std::string& out);
// Replaces items with the unescaped pieces of text cut at every separator preceded by an even
// number of backslashes. The empty text gives no items; a trailing separator a final empty item.
QORCORE_API void Str2Array(const std::string& text, char separator, std::vector<std::string>& items);

// Number conversions. The text goes to the C library unchanged; what was not consumed is ignored.
// Results follow the 32-bit C library: unsigned conversions saturate at 0xFFFFFFFF and negate
// modulo 2^32 after a '-'; signed ones saturate at the int32 limits.
namespace Detail {

inline unsigned long long StrToULL(const char* text, int base) { return std::strtoull(text, nullptr, base); }
inline unsigned long long StrToULL(const wchar_t* text, int base) { return std::wcstoull(text, nullptr, base); }
inline long long StrToLL(const char* text) { return std::strtoll(text, nullptr, 10); }
inline long long StrToLL(const wchar_t* text) { return std::wcstoll(text, nullptr, 10); }
inline bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool IsSpace(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

template <class Str> bool HasMinusSign(const Str& text)
{
    for (auto c : text) {
        if (!IsSpace(c)) {
            return c == '-';
        }
    }
    return false;
}

template <class Str> std::uint32_t ToUInt32(const Str& text, int base)
{
    errno = 0;
    const unsigned long long value = StrToULL(text.c_str(), base);
    const unsigned long long magnitude = HasMinusSign(text) ? 0ULL - value : value;
    if (errno == ERANGE || magnitude > 0xFFFFFFFFULL) {
        return 0xFFFFFFFFU;
    }
    return static_cast<std::uint32_t>(value);
}

template <class Str> std::int32_t ToInt32(const Str& text)
{
    const long long value = StrToLL(text.c_str());
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    return value < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(value);
}

} // namespace Detail

inline std::uint8_t ToByte(const std::string& text, int base = 0) { return static_cast<std::uint8_t>(Detail::ToUInt32(text, base)); }
inline std::uint8_t ToByte(const TUnicodeStr& text, int base = 0) { return static_cast<std::uint8_t>(Detail::ToUInt32(text, base)); }
inline short ToShort(const std::string& text) { return static_cast<short>(Detail::ToInt32(text)); }
inline short ToShort(const TUnicodeStr& text) { return static_cast<short>(Detail::ToInt32(text)); }
inline unsigned short ToUnsignedShort(const std::string& text, int base = 0) { return static_cast<unsigned short>(Detail::ToUInt32(text, base)); }
inline unsigned short ToUnsignedShort(const TUnicodeStr& text, int base = 0) { return static_cast<unsigned short>(Detail::ToUInt32(text, base)); }
inline std::int32_t ToInt(const std::string& text) { return Detail::ToInt32(text); }
inline std::int32_t ToInt(const TUnicodeStr& text) { return Detail::ToInt32(text); }
inline std::uint32_t ToUnsignedInt(const std::string& text, int base = 0) { return Detail::ToUInt32(text, base); }
inline std::uint32_t ToUnsignedInt(const TUnicodeStr& text, int base = 0) { return Detail::ToUInt32(text, base); }
inline std::int32_t ToLong(const std::string& text) { return Detail::ToInt32(text); }
inline std::int32_t ToLong(const TUnicodeStr& text) { return Detail::ToInt32(text); }
inline std::uint32_t ToUnsignedLong(const std::string& text, int base = 0) { return Detail::ToUInt32(text, base); }
inline std::uint32_t ToUnsignedLong(const TUnicodeStr& text, int base = 0) { return Detail::ToUInt32(text, base); }
inline float ToFloat(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }
inline float ToFloat(const TUnicodeStr& text) { return static_cast<float>(std::wcstod(text.c_str(), nullptr)); }
inline double ToDouble(const std::string& text) { return std::atof(text.c_str()); }
inline double ToDouble(const TUnicodeStr& text) { return std::wcstod(text.c_str(), nullptr); }

} // namespace StringTools
} // namespace Core
} // namespace Qor
