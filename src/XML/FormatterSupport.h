// FormatterSupport.h - what the XML layouts share: block output, the declaration, stream copies (internal).
#pragma once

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

// The XML declaration: version and encoding in double quotes, and standalone="yes" when asked for.
inline std::string XMLDeclaration(const std::string& version, const std::string& encoding, bool standalone)
{
    return "<?xml version=\"" + version + "\" encoding=\"" + encoding + "\"" + (standalone ? " standalone=\"yes\"" : "") +
           "?>";
}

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
