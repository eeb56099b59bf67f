// PrettyPrintFormatter.cpp - the pretty-printed XML layout: indentation, line ends and the 80-column rules.
#include "Infrastructure/QorCore/XMLFormatter.h"

#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/StringTools.h"
#include "XML/FormatterSupport.h"
#include "XML/PrettyXMLHandler.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <vector>

using Qor::Core::XMLAttributeMap;
using Qor::Core::XMLParser;
namespace StringTools = Qor::Core::StringTools;

namespace {

constexpr std::size_t kRightMargin = 80;
// CDATA text longer than this, together with the indentation, is laid out as a block.
constexpr std::size_t kShortCDATA = 68;
// Lines of CDATA copied from a stream are this wide, the indentation unit included.
constexpr std::size_t kCDATALine = 78;

// A control character other than tab, line feed and carriage return.
bool IsForbiddenControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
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

void PrettyPrintFormatter::LineEnd(std::ostream& out)
{
    out.put('\n');
    out.flush();
    ++m_lineCount;
    m_column = 0;
}

void PrettyPrintFormatter::Write(std::ostream& out, const std::string& text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    m_column += text.size();
}

void PrettyPrintFormatter::WriteRaw(std::ostream& out, const char* data, std::size_t length)
{
    out.write(data, static_cast<std::streamsize>(length));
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

void PrettyPrintFormatter::FormatStartDoc(std::ostream& out, const std::string& version, const std::string& encoding,
                                          bool standalone)
{
    StartDocument(out, Qor::Core::XMLDeclaration(version, encoding, standalone));
}

void PrettyPrintFormatter::StartDocument(std::ostream& out, const std::string& declaration)
{
    m_indentation.assign(1, std::string());
    m_hasRecentStartTag = false;
    m_lineCount = 1;
    m_column = 0;
    Write(out, declaration);
    LineEnd(out);
}

void PrettyPrintFormatter::FormatStartTag(std::ostream& out, const std::string& name,
                                          const XMLAttributeMap<std::string>& attributes, bool empty)
{
    if (m_column != 0) {
        LineEnd(out);
    }
    Write(out, Indentation());
    Write(out, "<");
    Write(out, name);
    if (!attributes.empty()) {
        std::vector<std::string> texts;
        std::size_t length = 1;
        for (const auto& attribute : attributes) {
            texts.push_back(attribute.first + "=\"" + attribute.second.GetText() + "\" ");
            length += texts.back().size();
        }
        const std::string attributeIndent(m_column + 1, ' ');
        const bool oneLine = length + m_column <= kRightMargin;
        Write(out, " ");
        Write(out, texts.front());
        for (auto text = texts.begin() + 1; text != texts.end(); ++text) {
            if (!oneLine) {
                LineEnd(out);
                Write(out, attributeIndent);
            }
            Write(out, *text);
        }
    }
    if (empty) {
        Write(out, "/>");
        LineEnd(out);
        return;
    }
    Write(out, ">");
    m_hasRecentStartTag = true;
    m_recentStartTag = name;
    m_recentStartTagLine = m_lineCount;
    m_indentation.push_back(Indentation() + Indent());
}

void PrettyPrintFormatter::FormatEndTag(std::ostream& out, const std::string& name)
{
    if (m_indentation.size() >= 2) {
        m_indentation.pop_back();
    }
    const std::string endTag = "</" + name + ">";
    if (m_hasRecentStartTag && m_recentStartTagLine == m_lineCount && m_column + name.size() + 3 < kRightMargin) {
        Write(out, endTag);
    } else if (m_hasRecentStartTag) {
        if (m_column != 0) {
            LineEnd(out);
        }
        Write(out, Indentation());
        Write(out, endTag);
    } else {
        if (m_column == 0) {
            Write(out, Indentation());
        }
        Write(out, endTag);
    }
    LineEnd(out);
}

void PrettyPrintFormatter::WriteInline(std::ostream& out, const std::string& text)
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

void PrettyPrintFormatter::WriteLines(std::ostream& out, const std::string& text, const std::string& prefix)
{
    std::vector<std::string> pieces;
    StringTools::Split(text, "\n", pieces);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0) {
            LineEnd(out);
        }
        Write(out, prefix);
        Write(out, StringTools::TrimWS(pieces[i]));
    }
    LineEnd(out);
}

void PrettyPrintFormatter::FormatText(std::ostream& out, const std::string& text)
{
    WriteEscapedText(out, Qor::Core::XMLEscape(text));
}

void PrettyPrintFormatter::WriteEscapedText(std::ostream& out, const std::string& escaped)
{
    if (escaped.find('\n') == std::string::npos) {
        WriteInline(out, escaped);
        return;
    }
    if (m_column != 0) {
        LineEnd(out);
    }
    WriteLines(out, escaped, Indentation());
}

void PrettyPrintFormatter::FormatEntityReference(std::ostream& out, const std::string& reference)
{
    WriteInline(out, reference);
}

void PrettyPrintFormatter::FormatText(std::ostream& out, std::istream& text)
{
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

void PrettyPrintFormatter::WriteBlock(std::ostream& out, const std::string& opening, const std::string& body,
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

void PrettyPrintFormatter::FormatComment(std::ostream& out, const std::string& text, bool verbatim)
{
    // The closing " -->" begins with a blank, so a hyphen that ends the text needs none of its own.
    WriteBlock(out, "<!-- ", Qor::Core::CommentText(text, false), " -->", verbatim);
}

void PrettyPrintFormatter::FormatProcessingInstruction(std::ostream& out, const std::string& target,
                                                       const std::string& data, bool verbatim)
{
    WriteBlock(out, "<?" + target + " ", data, "?>", verbatim);
}

void PrettyPrintFormatter::FormatCDATA(std::ostream& out, const std::string& raw, bool verbatim)
{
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

void PrettyPrintFormatter::FormatCDATA(std::ostream& out, std::istream& text, bool verbatim)
{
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
    if (std::any_of(markup.begin(), markup.end(), IsForbiddenControl)) {
        return false;
    }
    // The items go to a scratch buffer with the layout state as it is, so that a failed or
    // refused parse leaves neither output nor state behind.
    const PrettyPrintFormatter saved(*this);
    std::ostringstream scratch;
    XMLParser<XMLHandler> parser(this, scratch);
    if (!parser.Parse(markup) || parser.Refused()) {
        PrettyPrintFormatter::operator=(saved);
        return false;
    }
    const std::string text = scratch.str();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    return true;
}

void PrettyPrintFormatter::FormatMarkup(std::ostream& out, const std::string& markup)
{
    if (!Reindent(out, markup)) {
        WriteRaw(out, markup.data(), markup.size());
    }
}

void PrettyPrintFormatter::FormatMarkup(std::ostream& out, std::istream& markup)
{
    const std::string text((std::istreambuf_iterator<char>(markup)), std::istreambuf_iterator<char>());
    FormatMarkup(out, text);
}
