// XMLEscape.cpp - escaping of XML text and attribute values.
#include "Infrastructure/QorCore/XMLWriter.h"

#include "XML/FormatterSupport.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Qor {
namespace Core {

namespace {

// What each byte is written as: up to six characters, padded to eight so that every byte can be
// copied with one fixed-size copy and the output advanced by its length, without a branch.
struct Replacement {
    char text[8];
    std::size_t length;
};

constexpr std::size_t kLongestReplacement = 6;
constexpr std::size_t kCopySize = sizeof(Replacement::text);

constexpr Replacement Make(const char* text, std::size_t length)
{
    Replacement replacement{};
    for (std::size_t i = 0; i < length; ++i) {
        replacement.text[i] = text[i];
    }
    replacement.length = length;
    return replacement;
}

constexpr std::array<Replacement, 256> MakeReplacements()
{
    std::array<Replacement, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool forbiddenControl = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
        table[c] = forbiddenControl ? Make("?", 1) : Make("", 1);
        if (!forbiddenControl) {
            table[c].text[0] = static_cast<char>(c);
        }
    }
    table['<'] = Make("&lt;", 4);
    table['>'] = Make("&gt;", 4);
    table['&'] = Make("&amp;", 5);
    table['\''] = Make("&apos;", 6);
    table['"'] = Make("&quot;", 6);
    return table;
}

constexpr std::array<Replacement, 256> kReplacements = MakeReplacements();

const Replacement& ReplacementOf(char c) { return kReplacements[static_cast<unsigned char>(c)]; }

// Writes the escaped form of [begin, end) at `out`, which has room for it plus kCopySize - 1
// bytes; returns the end of what was written.
char* EscapeInto(const char* begin, const char* end, char* out)
{
    for (const char* p = begin; p != end; ++p) {
        const Replacement& replacement = ReplacementOf(*p);
        std::memcpy(out, replacement.text, kCopySize);
        out += replacement.length;
    }
    return out;
}

// Texts up to this long are escaped in one pass through a buffer on the stack.
constexpr std::size_t kShortText = 128;

// Hands the escaped form of the short text [begin, end) to `sink(data, length)`.
template <class Sink> void EscapeShort(const char* begin, const char* end, Sink sink)
{
    char buffer[kShortText * kLongestReplacement + kCopySize];
    const char* const written = EscapeInto(begin, end, buffer);
    sink(buffer, static_cast<std::size_t>(written - buffer));
}

// Whether escaping keeps `c` as it is.
bool IsKept(char c)
{
    const Replacement& replacement = ReplacementOf(c);
    return replacement.length == 1 && replacement.text[0] == c;
}

} // namespace

std::string XMLEscape(const std::string& text)
{
    if (text.size() <= kShortText) {
        std::string escaped;
        EscapeShort(text.data(), text.data() + text.size(),
                    [&escaped](const char* data, std::size_t length) { escaped.assign(data, length); });
        return escaped;
    }
    std::size_t length = 0;
    bool replaced = false;
    for (const char c : text) {
        const Replacement& replacement = ReplacementOf(c);
        length += replacement.length;
        replaced = replaced || replacement.length != 1 || replacement.text[0] != c;
    }
    if (!replaced) {
        return text;
    }
    std::string escaped(length + kCopySize - 1, '\0');
    escaped.resize(static_cast<std::size_t>(EscapeInto(text.data(), text.data() + text.size(), &escaped[0]) - escaped.data()));
    return escaped;
}

void AppendEscaped(std::string& out, const char* begin, const char* end)
{
    // Most names and values escape to themselves: appended at once, without a pass through a buffer.
    if (std::all_of(begin, end, IsKept)) {
        out.append(begin, static_cast<std::size_t>(end - begin));
        return;
    }
    if (static_cast<std::size_t>(end - begin) <= kShortText) {
        EscapeShort(begin, end, [&out](const char* data, std::size_t length) { out.append(data, length); });
        return;
    }
    std::size_t length = 0;
    for (const char* p = begin; p != end; ++p) {
        length += ReplacementOf(*p).length;
    }
    const std::size_t used = out.size();
    out.resize(used + length + kCopySize - 1);
    out.resize(static_cast<std::size_t>(EscapeInto(begin, end, &out[used]) - out.data()));
}

void PutEscaped(BlockWriter& block, const std::string& text)
{
    // Pieces small enough that their escaped form always fits a block.
    constexpr std::size_t kPiece = (BlockWriter::kCapacity - kCopySize) / kLongestReplacement;
    for (std::size_t start = 0; start < text.size(); start += kPiece) {
        const std::size_t size = std::min(kPiece, text.size() - start);
        char* out = block.Reserve(size * kLongestReplacement + kCopySize);
        block.Commit(EscapeInto(text.data() + start, text.data() + start + size, out));
    }
}

} // namespace Core
} // namespace Qor
