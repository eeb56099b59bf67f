// Utf16.h - wide text to and from UTF-16 code units, as the binary encoding stores it.
#pragma once

#include <cstdint>
#include <string>

namespace Qor {
namespace Core {

// The UTF-16 units of `text`: a character above U+FFFF becomes a surrogate pair, a lone surrogate
// stays as it is. False, leaving `units` unspecified, when a character lies above U+10FFFF.
bool ToUtf16(const std::wstring& text, std::u16string& units);

// The characters of `units`: a high surrogate followed by a low one becomes one character, every
// other unit is widened as it stands.
std::wstring FromUtf16(const std::u16string& units);

} // namespace Core
} // namespace Qor
