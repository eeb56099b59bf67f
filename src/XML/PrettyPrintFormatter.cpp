// PrettyPrintFormatter.cpp - the pretty-printed XML layout: indentation, line ends and the 80-column rules.
#include "Infrastructure/QorCore/XMLFormatter.h"

#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/StringTools.h"
#include "XML/FormatterSupport.h"
#include "XML/PrettyOutput.h"
#include "XML/PrettyXMLHandler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

using Qor::Core::XMLAttributeMap;
using Qor::Core::XMLParser;
namespace StringTools = Qor::Core::StringTools;

namespace {

constexpr std::size_t kRightMargin = 80;
// A start tag up to this long (from its line's start) is put together before it is written.
constexpr std::size_t kShortTag = 128;
// CDATA text longer than this, together with the indentation, is laid out as a block.
constexpr std::size_t kShortCDATA = 68;
// Lines of CDATA copied from a stream are this wide, the indentation unit included.
constexpr std::size_t kCDATALine = 78;

// Whether the text holds a control character other than tab, line feed and carriage return; a
// block at a time, without a branch per character, so that the loop vectorises.
bool HasForbiddenControl(const std::string& text)
{
    constexpr std::size_t kBlock = 256;
    for (std::size_t start = 0; start < text.size(); start += kBlock) {
        const char* const block = text.data() + start;
        const std::size_t size = std::min(kBlock, text.size() - start);
        // Byte-wide, so that a vector register holds as many bytes as it can.
        std::uint8_t found = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const auto byte = static_cast<std::uint8_t>(block[i]);
            found |= static_cast<std::uint8_t>((byte < 0x20) & (byte != '\t') & (byte != '\n') & (byte != '\r'));
        }
        if (found != 0) {
            return true;
        }
    }
    return false;
}

bool IsWhiteSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool EndsWithTwoBrackets(const std::string& line) { return line.size() >= 2 && line.compare(line.size() - 2, 2, "]]") == 0; }

// Hands the characters of `text` other than white space to `emit` in lines of `width` (the last
// one shorter). A ">" after "]]" with white space dropped between the three gets one blank before
// it, so that dropping white space never joins characters into the end of a CDATA section.
template <class Emit> void WrapCDATA(std::istream& text, std::size_t width, Emit emit)
{
    std::string line;
    bool droppedBeforeLast = false;
    bool droppedAfterLast = false;
    const auto append = [&](char c) {
        line.push_back(c);
        droppedBeforeLast = droppedAfterLast;
        droppedAfterLast = false;
        if (line.size() == width) {
            emit(line);
            line.clear();
        }
    };
    for (int c = text.get(); c != std::char_traits<char>::eof(); c = text.get()) {
        if (IsWhiteSpace(c)) {
            droppedAfterLast = true;
            continue;
        }
        if (c == '>' && (droppedBeforeLast || droppedAfterLast) && EndsWithTwoBrackets(line)) {
            append(' ');
        }
        append(static_cast<char>(c));
    }
    if (!line.empty()) {
        emit(line);
    }
}

} // namespace

PrettyPrintFormatter::PrettyPrintFormatter()
    : m_lineCount(0), m_column(0), m_hasRecentStartTag(false), m_recentStartTagLine(0), m_indentation(1)
{
}

std::string PrettyPrintFormatter::Indent() const { return "  "; }

void PrettyPrintFormatter::LineEnd(Output& out)
{
    out.LineFeed();
    ++m_lineCount;
    m_column = 0;
}

void PrettyPrintFormatter::Write(Output& out, std::string_view text) { Write(out, text.data(), text.size()); }

void PrettyPrintFormatter::Write(Output& out, const char* data, std::size_t length)
{
    out.Put(data, length);
    m_column += length;
}

void PrettyPrintFormatter::WriteRaw(Output& out, const char* data, std::size_t length)
{
    out.Put(data, length);
    const char* const end = data + length;
    const std::reverse_iterator<const char*> rend(data);
    const auto lastLineFeed = std::find(std::reverse_iterator<const char*>(end), rend, '\n');
    if (lastLineFeed == rend) {
        m_column += length;
        return;
    }
    // The column is the count of characters after the last line feed.
    m_lineCount += static_cast<unsigned>(std::count(data, end, '\n'));
    m_column = static_cast<std::size_t>(end - lastLineFeed.base());
}

void PrettyPrintFormatter::FormatStartDoc(std::ostream& stream, const std::string& version, const std::string& encoding,
                                          bool standalone)
{
    Output out(stream);
    StartDocument(out, Qor::Core::XMLDeclaration(version, encoding, standalone));
}

void PrettyPrintFormatter::StartDocument(Output& out, const std::string& declaration)
{
    m_indentation.assign(1, std::string());
    m_hasRecentStartTag = false;
    m_lineCount = 1;
    m_column = 0;
    Write(out, declaration);
    LineEnd(out);
}

void PrettyPrintFormatter::FormatStartTag(std::ostream& stream, const std::string& name,
                                          const XMLAttributeMap<std::string>& attributes, bool empty)
{
    Output out(stream);
    if (m_column != 0) {
        LineEnd(out);
    }
    // Each attribute is written as name="value" and a blank, after one blank behind the name.
    std::size_t length = 1;
    for (const auto& attribute : attributes) {
        length += attribute.first.size() + attribute.second.GetText().size() + 4;
    }
    const std::size_t nameEnd = m_column + Indentation().size() + 1 + name.size();
    const bool oneLine = attributes.empty() || length + nameEnd <= kRightMargin;
    if (oneLine && nameEnd + length + 2 <= kShortTag) {
        WriteShortTag(out, name, attributes, empty);
    } else {
        Write(out, Indentation());
        Write(out, "<", 1);
        Write(out, name);
        const std::string attributeIndent(oneLine ? 0 : nameEnd + 1, ' ');
        bool first = true;
        for (const auto& attribute : attributes) {
            if (first) {
                Write(out, " ", 1);
            } else if (!oneLine) {
                LineEnd(out);
                Write(out, attributeIndent);
            }
            first = false;
            Write(out, attribute.first);
            Write(out, "=\"", 2);
            Write(out, attribute.second.GetText());
            Write(out, "\" ", 2);
        }
        Write(out, empty ? "/>" : ">", empty ? 2 : 1);
    }
    if (empty) {
        LineEnd(out);
        return;
    }
    m_hasRecentStartTag = true;
    m_recentStartTag = name;
    m_recentStartTagLine = m_lineCount;
    m_indentation.push_back(Indentation() + Indent());
}

void PrettyPrintFormatter::WriteShortTag(Output& out, const std::string& name,
                                         const XMLAttributeMap<std::string>& attributes, bool empty)
{
    char tag[kShortTag];
    char* end = tag;
    const auto put = [&end](const char* data, std::size_t size) {
        std::memcpy(end, data, size);
        end += size;
    };
    put(Indentation().data(), Indentation().size());
    put("<", 1);
    put(name.data(), name.size());
    if (!attributes.empty()) {
        put(" ", 1);
    }
    for (const auto& attribute : attributes) {
        put(attribute.first.data(), attribute.first.size());
        put("=\"", 2);
        put(attribute.second.GetText().data(), attribute.second.GetText().size());
        put("\" ", 2);
    }
    put(empty ? "/>" : ">", empty ? 2 : 1);
    Write(out, tag, static_cast<std::size_t>(end - tag));
}

void PrettyPrintFormatter::FormatEndTag(std::ostream& stream, const std::string& name)
{
    Output out(stream);
    if (m_indentation.size() >= 2) {
        m_indentation.pop_back();
    }
    if (m_hasRecentStartTag && m_recentStartTagLine == m_lineCount && m_column + name.size() + 3 < kRightMargin) {
        WriteEndTag(out, false, name);
    } else if (m_hasRecentStartTag) {
        if (m_column != 0) {
            LineEnd(out);
        }
        WriteEndTag(out, true, name);
    } else {
        WriteEndTag(out, m_column == 0, name);
    }
    LineEnd(out);
}

void PrettyPrintFormatter::WriteEndTag(Output& out, bool indented, const std::string& name)
{
    const std::size_t indentation = indented ? Indentation().size() : 0;
    if (indentation + name.size() + 3 > kShortTag) {
        Write(out, Indentation().data(), indentation);
        Write(out, "</", 2);
        Write(out, name);
        Write(out, ">", 1);
        return;
    }
    char tag[kShortTag];
    char* end = std::copy_n(Indentation().data(), indentation, tag);
    *end++ = '<';
    *end++ = '/';
    end = std::copy(name.begin(), name.end(), end);
    *end++ = '>';
    Write(out, tag, static_cast<std::size_t>(end - tag));
}

void PrettyPrintFormatter::WriteInline(Output& out, std::string_view text)
{
    if (m_column != 0 &&
        (!m_hasRecentStartTag || text.size() + m_column + m_recentStartTag.size() + 3 < kRightMargin)) {
        Write(out, text);
    } else {
        if (m_column != 0) {
            LineEnd(out);
        }
        Write(out, Indentation());
        Write(out, text);
    }
    if (m_column >= kRightMargin) {
        LineEnd(out);
    }
}

void PrettyPrintFormatter::WriteLines(Output& out, std::string_view text, const std::string& prefix)
{
    std::vector<std::string> pieces;
    StringTools::Split(std::string(text), "\n", pieces);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0) {
            LineEnd(out);
        }
        Write(out, prefix);
        Write(out, StringTools::TrimWS(pieces[i]));
    }
    LineEnd(out);
}

void PrettyPrintFormatter::FormatText(std::ostream& stream, const std::string& text)
{
    Output out(stream);
    WriteEscapedText(out, Qor::Core::XMLEscape(text));
}

void PrettyPrintFormatter::WriteEscapedText(Output& out, std::string_view escaped)
{
    if (escaped.find('\n') == std::string_view::npos) {
        WriteInline(out, escaped);
        return;
    }
    if (m_column != 0) {
        LineEnd(out);
    }
    WriteLines(out, escaped, Indentation());
}

void PrettyPrintFormatter::FormatEntityReference(std::ostream& stream, const std::string& reference)
{
    Output out(stream);
    WriteInline(out, reference);
}

void PrettyPrintFormatter::FormatText(std::ostream& stream, std::istream& text)
{
    Output out(stream);
    if (m_column != 0) {
        LineEnd(out);
    }
    std::string line;
    while (std::getline(text, line)) {
        LineEnd(out);
        Write(out, Indentation());
        Write(out, Qor::Core::XMLEscape(StringTools::TrimWS(line)));
    }
    LineEnd(out);
}

void PrettyPrintFormatter::WriteBlock(Output& out, const std::string& opening, const std::string& body,
                                      const std::string& closing, bool verbatim)
{
    if (m_column != Indentation().size()) {
        LineEnd(out);
        Write(out, Indentation());
    }
    const unsigned openingLine = m_lineCount;
    Write(out, opening);
    if (!body.empty()) {
        if (!verbatim && body.find('\n') != std::string::npos) {
            LineEnd(out);
            WriteLines(out, body, Indentation() + Indent());
        } else if (m_column + body.size() + closing.size() > kRightMargin) {
            LineEnd(out);
            Write(out, Indentation() + Indent());
            Write(out, body);
            LineEnd(out);
        } else {
            Write(out, body);
        }
    }
    if (m_lineCount != openingLine && m_column == 0) {
        Write(out, Indentation());
    }
    Write(out, closing);
    LineEnd(out);
}

void PrettyPrintFormatter::FormatComment(std::ostream& stream, const std::string& text, bool verbatim)
{
    Output out(stream);
    // The closing " -->" begins with a blank, so a hyphen that ends the text needs none of its own.
    WriteBlock(out, "<!-- ", Qor::Core::CommentText(text, false), " -->", verbatim);
}

void PrettyPrintFormatter::FormatProcessingInstruction(std::ostream& stream, const std::string& target,
                                                       const std::string& data, bool verbatim)
{
    Output out(stream);
    WriteBlock(out, "<?" + target + " ", data, "?>", verbatim);
}

void PrettyPrintFormatter::FormatCDATA(std::ostream& stream, const std::string& raw, bool verbatim)
{
    Output out(stream);
    const std::string text = Qor::Core::CDATAText::Of(raw);
    if (text.size() + Indentation().size() <= kShortCDATA) {
        if (m_column != Indentation().size()) {
            LineEnd(out);
            Write(out, Indentation());
        }
        Write(out, "<![CDATA[" + text + "]]>");
        LineEnd(out);
    } else if (!verbatim) {
        WriteBlock(out, "<![CDATA[", text, "]]>", false);
    } else {
        LineEnd(out);
        LineEnd(out);
        Write(out, "<![CDATA[" + text + "]]>");
        LineEnd(out);
        LineEnd(out);
    }
}

void PrettyPrintFormatter::FormatCDATA(std::ostream& stream, std::istream& text, bool verbatim)
{
    Output out(stream);
    LineEnd(out);
    LineEnd(out);
    Write(out, "<![CDATA[");
    if (!verbatim) {
        LineEnd(out);
        const std::string unit = Indent();
        // A line is split where it holds "]]>", after white space is dropped; a line end between
        // "]]" and ">" ends no section.
        WrapCDATA(text, kCDATALine - unit.size(), [&](const std::string& line) {
            Write(out, unit);
            Write(out, Qor::Core::CDATAText::Of(line));
            LineEnd(out);
        });
    } else {
        std::string line;
        while (std::getline(text, line)) {
            Write(out, Qor::Core::CDATAText::Of(line));
            LineEnd(out);
        }
    }
    Write(out, "]]>");
    LineEnd(out);
    LineEnd(out);
}

bool PrettyPrintFormatter::Reindent(std::ostream& out, const std::string& markup)
{
    if (Qor::Core::IsUnloading() || Qor::Core::IsExiting()) {
        return false;
    }
    // A control character no document may hold is looked for here rather than by the handler,
    // which gets attribute values escaped, with such characters already turned into "?".
    if (HasForbiddenControl(markup)) {
        return false;
    }
    // The items go to a scratch buffer with the layout state as it is, so that a failed or
    // refused parse leaves neither output nor state behind.
    const PrettyPrintFormatter saved(*this);
    // Re-indenting adds indentation and line ends: room for half as much again as the markup.
    Qor::Core::ScratchBuffer buffer(markup.size() + markup.size() / 2);
    std::ostream scratch(&buffer);
    XMLParser<XMLHandler> parser(this, scratch);
    if (!parser.Parse(markup) || parser.Refused()) {
        PrettyPrintFormatter::operator=(saved);
        return false;
    }
    out.write(buffer.Data(), static_cast<std::streamsize>(buffer.Size()));
    out.flush();
    return true;
}

void PrettyPrintFormatter::FormatMarkup(std::ostream& stream, const std::string& markup)
{
    if (!Reindent(stream, markup)) {
        Output out(stream);
        WriteRaw(out, markup.data(), markup.size());
    }
}

void PrettyPrintFormatter::FormatMarkup(std::ostream& out, std::istream& markup)
{
    const std::string text((std::istreambuf_iterator<char>(markup)), std::istreambuf_iterator<char>());
    FormatMarkup(out, text);
}
