// XMLUtf8Text.cpp - reading text that mixes UTF-8 with Latin-1, and writing it as UTF-8 for XML.
#include "XML/XMLUtf8Text.h"

namespace Qor {
namespace Core {

namespace {

// What a lead byte begins: the sequence's length, the bits it gives and the least code point that
// needs that length (shorter forms are overlong).
struct LeadByte {
    std::size_t length;
    char32_t bits;
    char32_t minimum;
};

LeadByte ReadLead(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) {
        return LeadByte{2, static_cast<char32_t>(lead & 0x1Fu), 0x80};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return LeadByte{3, static_cast<char32_t>(lead & 0x0Fu), 0x800};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return LeadByte{4, static_cast<char32_t>(lead & 0x07u), 0x10000};
    }
    return LeadByte{1, lead, 0};
}

bool IsForbiddenInXML(char32_t code)
{
    return (code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE || code == 0xFFFF;
}

} // namespace

DecodedChar DecodeUtf8OrLatin1(const std::string& text, std::size_t at)
{
    const unsigned char first = static_cast<unsigned char>(text[at]);
    const DecodedChar single{first, 1};
    const LeadByte lead = ReadLead(first);
    if (lead.length == 1 || text.size() - at < lead.length) {
        return single;
    }
    char32_t code = lead.bits;
    for (std::size_t i = 1; i < lead.length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0u) != 0x80u) {
            return single;
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < lead.minimum || code > 0x10FFFF || surrogate ? single : DecodedChar{code, lead.length};
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    const std::size_t length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    static const unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(leads[length] | (code >> (6 * (length - 1))));
    for (std::size_t i = length - 1; i > 0; --i) {
        out += static_cast<char>(0x80u | ((code >> (6 * (i - 1))) & 0x3Fu));
    }
}

std::string ToXMLUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const DecodedChar c = DecodeUtf8OrLatin1(text, at);
        if (IsForbiddenInXML(c.code)) {
            out += '?';
        } else if (c.code < 0x80 || c.length > 1) {
            out.append(text, at, c.length);
        } else {
            AppendUtf8(out, c.code); // a byte taken as Latin-1
        }
        at += c.length;
    }
    return out;
}

} // namespace Core
} // namespace Qor
