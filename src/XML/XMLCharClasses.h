// XMLCharClasses.h - the grammar's character classes as one table of 256 bytes, built at compile time (internal).
#pragma once

#include "XML/XMLCharRanges.h"

#include <cstdint>

namespace Qor {
namespace Core {

// Bits of a table entry, one per character class of the grammar.
enum XMLCharClass : std::uint16_t {
    kXMLChar = 1u << 0,
    kXMLSpace = 1u << 1,
    kXMLNameStart = 1u << 2,
    kXMLNameChar = 1u << 3,
    kXMLPubidChar = 1u << 4,
    kXMLVersionChar = 1u << 5,
    kXMLDecimalDigit = 1u << 6,
    kXMLHexDigit = 1u << 7,
    kXMLEncNameStart = 1u << 8,
    kXMLEncNameChar = 1u << 9,
    // "<", "&" and "]": where character data may end.
    kXMLCharDataEnd = 1u << 10,
};

// The classes of each input byte. A byte stands for the 16-bit code unit it gives when sign-extended,
// so 0x00-0x7F are U+0000-U+007F and 0x80-0xFF are U+FF80-U+FFFF.
struct XMLCharTable {
    std::uint16_t classes[256];

    constexpr bool Is(char c, std::uint16_t mask) const { return (classes[static_cast<unsigned char>(c)] & mask) != 0; }
};

namespace XMLCharTableBuild {

constexpr unsigned SignExtended(unsigned byte) { return byte < 0x80 ? byte : 0xFF00u | byte; }

constexpr unsigned HexValue(char c)
{
    return c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0')
         : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                                : static_cast<unsigned>(c - 'A' + 10);
}

constexpr bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads "#xHHHH" at `text`; returns the end.
constexpr const char* ReadCode(const char* text, unsigned& code)
{
    code = 0;
    for (text += 2; IsHex(*text); ++text) {
        code = code * 16 + HexValue(*text);
    }
    return text;
}

// Adds `mask` to every byte whose code unit lies in one of `ranges` ("#xN" or "[#xN-#xM]", joined by " | ").
constexpr void Mark(XMLCharTable& table, const char* ranges, std::uint16_t mask)
{
    for (const char* text = ranges; *text != '\0';) {
        unsigned low = 0;
        unsigned high = 0;
        if (*text == '[') {
            text = ReadCode(ReadCode(text + 1, low) + 1, high) + 1;
        } else {
            text = ReadCode(text, low);
            high = low;
        }
        for (unsigned byte = 0; byte < 256; ++byte) {
            const unsigned unit = SignExtended(byte);
            if (unit >= low && unit <= high) {
                table.classes[byte] |= mask;
            }
        }
        while (*text == ' ' || *text == '|') {
            ++text;
        }
    }
}

constexpr XMLCharTable Build()
{
    XMLCharTable table{};
    constexpr std::uint16_t kLetter = kXMLNameStart | kXMLNameChar;
    Mark(table, XMLRanges::kChar, kXMLChar);
    Mark(table, XMLRanges::kSpace, kXMLSpace);
    Mark(table, XMLRanges::kBaseChar, kLetter);
    Mark(table, XMLRanges::kIdeographic, kLetter);
    Mark(table, XMLRanges::kNameStartPunctuation, kXMLNameStart);
    Mark(table, XMLRanges::kDigit, kXMLNameChar);
    Mark(table, XMLRanges::kNamePunctuation, kXMLNameChar);
    Mark(table, XMLRanges::kCombiningChar, kXMLNameChar);
    Mark(table, XMLRanges::kExtender, kXMLNameChar);
    Mark(table, XMLRanges::kPubidChar, kXMLPubidChar);
    Mark(table, XMLRanges::kVersionChar, kXMLVersionChar);
    Mark(table, XMLRanges::kDecimalDigit, kXMLDecimalDigit);
    Mark(table, XMLRanges::kHexDigit, kXMLHexDigit);
    Mark(table, XMLRanges::kEncNameStart, kXMLEncNameStart);
    Mark(table, XMLRanges::kEncNameChar, kXMLEncNameChar);
    Mark(table, XMLRanges::kCharDataEnd, kXMLCharDataEnd);
    return table;
}

} // namespace XMLCharTableBuild

inline constexpr XMLCharTable kXMLCharTable = XMLCharTableBuild::Build();

} // namespace Core
} // namespace Qor
