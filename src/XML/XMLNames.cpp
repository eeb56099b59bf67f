// XMLNames.cpp - the name characters of XML 1.0 (fifth edition) and the repair of invalid names.
#include "XML/XMLNames.h"

#include "XML/XMLUtf8Text.h"

#include <algorithm>
#include <iterator>

namespace Qor {
namespace Core {

namespace {

// Checks and repairs names by looking each decoded character up in two sorted tables of code
// ranges. Both walks advance by the length the decoder reports, so a character of several bytes is
// judged, kept or replaced as a whole.
struct CodeRange {
    char32_t low;
    char32_t high;
};

// NameStartChar, in ascending order.
constexpr CodeRange kNameStart[] = {
    {':', ':'},         {'A', 'Z'},         {'_', '_'},         {'a', 'z'},         {0xC0, 0xD6},
    {0xD8, 0xF6},       {0xF8, 0x2FF},      {0x370, 0x37D},     {0x37F, 0x1FFF},    {0x200C, 0x200D},
    {0x2070, 0x218F},   {0x2C00, 0x2FEF},   {0x3001, 0xD7FF},   {0xF900, 0xFDCF},   {0xFDF0, 0xFFFD},
    {0x10000, 0xEFFFF},
};

// What NameChar adds to NameStartChar, in ascending order.
constexpr CodeRange kNameOnly[] = {
    {'-', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

template <std::size_t N> bool InRanges(const CodeRange (&ranges)[N], char32_t code)
{
    // Finds the first range whose high end is not below the code; as the ranges ascend without
    // overlap, no other can hold it. For 0xD7 that is 0xD8 to 0xF6, whose low end then rules it
    // out.
    const CodeRange* range = std::lower_bound(std::begin(ranges), std::end(ranges), code,
                                              [](const CodeRange& r, char32_t c) { return r.high < c; });
    return range != std::end(ranges) && range->low <= code;
}

bool IsNameStart(char32_t code) { return InRanges(kNameStart, code); }

bool IsNameChar(char32_t code) { return IsNameStart(code) || InRanges(kNameOnly, code); }

} // namespace

bool IsXMLName(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const DecodedChar c = DecodeUtf8OrLatin1(text, at);
        if (!(at == 0 ? IsNameStart(c.code) : IsNameChar(c.code))) {
            return false;
        }
        at += c.length;
    }
    return !text.empty();
}

std::string ToXMLName(const std::string& text)
{
    if (IsXMLName(text)) {
        return text;
    }
    std::string name;
    for (std::size_t at = 0; at < text.size();) {
        const DecodedChar c = DecodeUtf8OrLatin1(text, at);
        // The first character is also tested only as a NameChar, so "1a" keeps its digit and
        // becomes "_1a", while " a" becomes "_a".
        if (IsNameChar(c.code)) {
            name.append(text, at, c.length);
        } else {
            name += '_';
        }
        at += c.length;
    }
    // A character that was replaced starts with "_" already.
    return name.empty() || !IsNameStart(DecodeUtf8OrLatin1(name, 0).code) ? "_" + name : name;
}

} // namespace Core
} // namespace Qor
