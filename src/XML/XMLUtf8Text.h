// XMLUtf8Text.h - text made fit for a UTF-8 XML document: UTF-8 kept, other bytes read as Latin-1 (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstddef>
#include <string>

namespace Qor {
namespace Core {

// One character of a text that may mix UTF-8 with single-byte Latin-1.
struct DecodedChar {
    char32_t code;
    std::size_t length; // in bytes, at least 1
};

// The character at `at` (< text.size()): a valid UTF-8 sequence (shortest form, no surrogate, at
// most U+10FFFF) gives its code point; any other byte is taken alone as the Latin-1 character of
// its value.
QORCORE_INTERNAL DecodedChar DecodeUtf8OrLatin1(const std::string& text, std::size_t at);

// Appends the UTF-8 form of `code` (at most U+10FFFF).
QORCORE_INTERNAL void AppendUtf8(std::string& out, char32_t code);

// The text as a document that declares UTF-8 may hold it: valid UTF-8 passes unchanged, every
// other byte is taken as Latin-1 and written in its UTF-8 form ("5 \xB5m" gives "5 µm"), and a
// character that XML forbids (a control character other than tab, line feed and carriage return,
// U+FFFE, U+FFFF) becomes "?", as the escaping of text makes it. Text that XML already accepts as
// UTF-8 comes back byte for byte.
QORCORE_INTERNAL std::string ToXMLUtf8(const std::string& text);

} // namespace Core
} // namespace Qor
