// Utf16.h - wide text to and from UTF-16 code units, as the binary encoding stores it.
#pragma once

#include <cstdint>
#include <string>

namespace Qor {
namespace Core {

// What keeps a wide text from a UTF-16 form that reads back as the same text.
enum class EUtf16Fault {
    eNONE,
    eABOVE_MAXIMUM,  // a character above U+10FFFF
    eSURROGATE_PAIR, // a high surrogate followed by a low one: it would read back as one character
};

// The UTF-16 units of `text`: a character above U+FFFF becomes a surrogate pair, a lone surrogate
// stays as it is. On a fault `units` is unspecified.
EUtf16Fault ToUtf16(const std::wstring& text, std::u16string& units);

// The characters of `units`: a high surrogate followed by a low one becomes one character, every
// other unit is widened as it stands.
std::wstring FromUtf16(const std::u16string& units);

} // namespace Core
} // namespace Qor
