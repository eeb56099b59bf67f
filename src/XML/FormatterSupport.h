// FormatterSupport.h - what the XML layouts share: block output, declarations, comment and CDATA texts (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

namespace Qor {
namespace Core {

// Collects small pieces of output and hands them to the buffer of `out` in blocks, setting badbit
// when the buffer refuses characters. The caller holds a sentry of `out` and ends with Flush; what
// is not flushed is dropped (an exception from the buffer leaves it so).
class BlockWriter {
public:
    static constexpr std::size_t kCapacity = 1024;

    explicit BlockWriter(std::ostream& out) : m_out(out), m_used(0) {}
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    void Put(const char* data, std::size_t length)
    {
        if (m_used + length > kCapacity) {
            Flush();
            if (length > kCapacity) {
                Write(data, length);
                return;
            }
        }
        std::memcpy(m_block + m_used, data, length);
        m_used += length;
    }
    void Put(const std::string& text) { Put(text.data(), text.size()); }
    void Put(char c)
    {
        if (m_used == kCapacity) {
            Flush();
        }
        m_block[m_used++] = c;
    }
    // Room for `length` (at most kCapacity) characters at the end of the block; Commit tells
    // where the characters written there end.
    char* Reserve(std::size_t length)
    {
        if (m_used + length > kCapacity) {
            Flush();
        }
        return m_block + m_used;
    }
    void Commit(const char* end) { m_used = static_cast<std::size_t>(end - m_block); }
    void Flush()
    {
        Write(m_block, m_used);
        m_used = 0;
    }

private:
    void Write(const char* data, std::size_t length)
    {
        const auto size = static_cast<std::streamsize>(length);
        if (size != 0 && m_out.rdbuf()->sputn(data, size) != size) {
            m_out.setstate(std::ios::badbit);
        }
    }

    std::ostream& m_out;
    std::size_t m_used;
    char m_block[kCapacity];
};

// Puts XMLEscape(text) into `block`.
void PutEscaped(BlockWriter& block, const std::string& text);
// Appends XMLEscape of the characters [begin, end) to `out`; the parser's template calls it.
QORCORE_INTERNAL void AppendEscaped(std::string& out, const char* begin, const char* end);

// The XML declaration: the version and, unless `encoding` is null, the encoding in double quotes,
// and standalone="yes" when asked for.
inline std::string XMLDeclaration(const std::string& version, const std::string* encoding, bool standalone)
{
    std::string declaration = "<?xml version=\"" + version + "\"";
    if (encoding != nullptr) {
        declaration += " encoding=\"" + *encoding + "\"";
    }
    return declaration + (standalone ? " standalone=\"yes\"" : "") + "?>";
}

inline std::string XMLDeclaration(const std::string& version, const std::string& encoding, bool standalone)
{
    return XMLDeclaration(version, &encoding, standalone);
}

// A comment's text with a blank between every two hyphens, since no comment may hold "--"; with
// `beforeClose` a text that ends in a hyphen gets a blank after it too, for a "-->" that follows
// at once.
inline std::string CommentText(const std::string& text, bool beforeClose)
{
    std::string written;
    written.reserve(text.size());
    for (const char c : text) {
        if (c == '-' && !written.empty() && written.back() == '-') {
            written.push_back(' ');
        }
        written.push_back(c);
    }
    if (beforeClose && !written.empty() && written.back() == '-') {
        written.push_back(' ');
    }
    return written;
}

// Writes the text of a CDATA section so that its bytes survive a parse: before the ">" of each
// "]]>" the section ends and a new one begins ("]]>" becomes "]]]]><![CDATA[>"). The text may come
// in pieces; a "]]>" across two pieces is split too.
class CDATAText {
public:
    template <class Sink> void Put(const char* data, std::size_t length, Sink sink)
    {
        static const char kSplit[] = "]]><![CDATA[";
        const char* run = data;
        for (const char* c = data; c != data + length; ++c) {
            if (*c == '>' && m_brackets >= 2) {
                sink(run, static_cast<std::size_t>(c - run));
                sink(kSplit, sizeof kSplit - 1);
                run = c;
            }
            m_brackets = *c == ']' ? std::min(m_brackets + 1, 2) : 0;
        }
        sink(run, static_cast<std::size_t>(data + length - run));
    }

    // The whole text of one section, split.
    static std::string Of(const std::string& text)
    {
        std::string written;
        CDATAText().Put(text.data(), text.size(), [&written](const char* data, std::size_t length) {
            written.append(data, length);
        });
        return written;
    }

private:
    int m_brackets = 0; // the "]" just before, counted up to 2
};

// Reads `in` to its end in blocks and hands each block to `sink(data, length)`. A loop rather than
// `out << in.rdbuf()`, which sets failbit on the output when the source is empty.
template <class Sink> void ForEachBlock(std::istream& in, Sink sink)
{
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        sink(buffer, static_cast<std::size_t>(in.gcount()));
    }
}

// Copies `in` to its end into `out` unchanged.
inline void CopyStream(std::istream& in, std::ostream& out)
{
    ForEachBlock(in, [&out](const char* data, std::size_t length) {
        out.write(data, static_cast<std::streamsize>(length));
    });
}

} // namespace Core
} // namespace Qor
