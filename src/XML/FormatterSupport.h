// FormatterSupport.h - what both XML layouts share: the declaration text and stream copies (internal).
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

namespace Qor {
namespace Core {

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
