// Utf16.cpp - surrogate pairs between 32-bit wide characters and UTF-16 units.
#include "io/Utf16.h"

namespace Qor {
namespace Core {

namespace {

// Converts between wide characters and UTF-16 units, splitting characters above U+FFFF into a
// surrogate pair and joining such pairs again. ToUtf16 refuses text that FromUtf16 could not
// restore exactly.
bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

EUtf16Fault ToUtf16(const std::wstring& text, std::u16string& units)
{
    units.clear();
    units.reserve(text.size());
    for (const wchar_t character : text) {
        const auto code = static_cast<char32_t>(character);
        // A negative wchar_t turns into a large unsigned value and is caught here too.
        if (code > 0x10FFFF) {
            return EUtf16Fault::eABOVE_MAXIMUM;
        }
        // The last unit is a high surrogate only if the text held it alone, since an encoded pair
        // ends in a low one.
        if (IsLowSurrogate(code) && !units.empty() && IsHighSurrogate(units.back())) {
            return EUtf16Fault::eSURROGATE_PAIR;
        }
        if (code < 0x10000) {
            units.push_back(static_cast<char16_t>(code));
        } else {
            // U+10437 leaves 0x437, which splits into 1 and 0x37: D801 DC37.
            const char32_t offset = code - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    return EUtf16Fault::eNONE;
}

std::wstring FromUtf16(const std::u16string& units)
{
    std::wstring text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        // A high surrogate at the very end has no partner and is kept.
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            const char32_t low = units[++i];
            text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        } else {
            text.push_back(static_cast<wchar_t>(unit));
        }
    }
    return text;
}

} // namespace Core
} // namespace Qor
