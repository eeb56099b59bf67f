// XMLEscape.cpp - escaping of XML text and attribute values.
#include "Infrastructure/QorCore/XMLWriter.h"

#include <array>

namespace Qor {
namespace Core {

namespace {

// The replacement of each byte, or null for a byte that is kept.
constexpr std::array<const char*, 256> MakeReplacements()
{
    std::array<const char*, 256> table{};
    for (int c = 0; c < 0x20; ++c) {
        table[c] = "?";
    }
    table['\t'] = nullptr;
    table['\n'] = nullptr;
    table['\r'] = nullptr;
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    table['&'] = "&amp;";
    table['\''] = "&apos;";
    table['"'] = "&quot;";
    return table;
}

constexpr std::array<const char*, 256> kReplacements = MakeReplacements();

} // namespace

std::string XMLEscape(const std::string& text)
{
    std::string escaped;
    bool replaced = false;
    std::string::size_type kept = 0; // the text before this index is in `escaped`
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char* replacement = kReplacements[static_cast<unsigned char>(text[i])];
        if (replacement == nullptr) {
            continue;
        }
        if (!replaced) {
            escaped.reserve(text.size() + text.size() / 4 + 8);
            replaced = true;
        }
        escaped.append(text, kept, i - kept).append(replacement);
        kept = i + 1;
    }
    if (!replaced) {
        return text;
    }
    return escaped.append(text, kept, std::string::npos);
}

} // namespace Core
} // namespace Qor
