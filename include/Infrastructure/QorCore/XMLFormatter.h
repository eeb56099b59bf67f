// XMLFormatter.h - the layout of written XML: the formatter interface, compact and pretty-printed.
#pragma once

#include "Infrastructure/QorCore/XMLWriter.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Qor {
namespace Core {

// Turns the items of an XML document into characters on a stream; the XMLWriter decides what is
// written, the formatter how it looks. Text, comment, CDATA and processing-instruction arguments are
// raw text (text is escaped here); attribute values arrive escaped; an entity reference arrives
// whole. `verbatim` asks the pretty-printing formatter to keep a text's own line structure. Stream
// arguments are read to their end. Both formatters write every comment and CDATA text so that it
// parses: "--" in a comment as "- -" (and a blank after a hyphen that would touch "-->"), a CDATA
// section split into two before the ">" of each "]]>". A formatter is used by one thread at a time.
class QORCORE_API XMLFormatter {
public:
    XMLFormatter(const XMLFormatter& other) = default;
    XMLFormatter& operator=(const XMLFormatter& other) = default;
    virtual ~XMLFormatter();

    virtual void FormatStartDoc(std::ostream& out, const std::string& version, const std::string& encoding, bool standalone) = 0;
    virtual void FormatStartTag(std::ostream& out, const std::string& name, const XMLAttributeMap<std::string>& attributes, bool empty) = 0;
    virtual void FormatText(std::ostream& out, std::istream& text) = 0;
    virtual void FormatText(std::ostream& out, const std::string& text) = 0;
    virtual void FormatEndTag(std::ostream& out, const std::string& name) = 0;
    virtual void FormatProcessingInstruction(std::ostream& out, const std::string& target, const std::string& data, bool verbatim) = 0;
    virtual void FormatMarkup(std::ostream& out, std::istream& markup) = 0;
    virtual void FormatMarkup(std::ostream& out, const std::string& markup) = 0;
    virtual void FormatComment(std::ostream& out, const std::string& text, bool verbatim) = 0;
    virtual void FormatCDATA(std::ostream& out, std::istream& text, bool verbatim) = 0;
    virtual void FormatCDATA(std::ostream& out, const std::string& text, bool verbatim) = 0;
    virtual void FormatEntityReference(std::ostream& out, const std::string& reference) = 0;

    // The "xml-stylesheet" processing instruction; its data is the type and the href attribute
    // texts on two lines.
    void FormatStyleSheet(std::ostream& out, const std::string& href, const std::string& type);
    // A whole element: the start tag (empty when the text is), then the escaped text and end tag.
    void FormatTag(std::ostream& out, const std::string& name, const XMLAttributeMap<std::string>& attributes, const std::string& text);

    // Every item on one line, nothing added between items.
    static boost::shared_ptr<XMLFormatter> CreateCompact();
    // One item per line, two blanks of indentation per open element, short elements on one line.
    static boost::shared_ptr<XMLFormatter> CreatePrettyPrint();

protected:
    XMLFormatter() = default;
};

} // namespace Core
} // namespace Qor

// The compact layout: no line ends or blanks added, `verbatim` ignored.
class QORCORE_API CompactFormatter : public Qor::Core::XMLFormatter {
public:
    void FormatStartDoc(std::ostream& out, const std::string& version, const std::string& encoding, bool standalone) override;
    void FormatStartTag(std::ostream& out, const std::string& name, const Qor::Core::XMLAttributeMap<std::string>& attributes, bool empty) override;
    void FormatText(std::ostream& out, std::istream& text) override;
    void FormatText(std::ostream& out, const std::string& text) override;
    void FormatEndTag(std::ostream& out, const std::string& name) override;
    void FormatProcessingInstruction(std::ostream& out, const std::string& target, const std::string& data, bool verbatim) override;
    void FormatMarkup(std::ostream& out, std::istream& markup) override;
    void FormatMarkup(std::ostream& out, const std::string& markup) override;
    void FormatComment(std::ostream& out, const std::string& text, bool verbatim) override;
    void FormatCDATA(std::ostream& out, std::istream& text, bool verbatim) override;
    void FormatCDATA(std::ostream& out, const std::string& text, bool verbatim) override;
    void FormatEntityReference(std::ostream& out, const std::string& reference) override;
};

// The pretty-printed layout. Every line end is "\n" followed by a flush. Start tags begin a line at
// the current indentation; an element whose content and end tag fit before column 80 stays on the
// line of its start tag; attributes that would pass column 80 go one per line, aligned under the
// first. Its layout state is reset only by FormatStartDoc (also one inside markup); writers sharing
// the formatter share it.
class QORCORE_API PrettyPrintFormatter : public Qor::Core::XMLFormatter {
public:
    // The parse handler through which re-indented markup comes back to the formatter.
    class XMLHandler;

    PrettyPrintFormatter();

    void FormatStartDoc(std::ostream& out, const std::string& version, const std::string& encoding, bool standalone) override;
    void FormatStartTag(std::ostream& out, const std::string& name, const Qor::Core::XMLAttributeMap<std::string>& attributes, bool empty) override;
    void FormatText(std::ostream& out, std::istream& text) override;
    void FormatText(std::ostream& out, const std::string& text) override;
    void FormatEndTag(std::ostream& out, const std::string& name) override;
    void FormatProcessingInstruction(std::ostream& out, const std::string& target, const std::string& data, bool verbatim) override;
    // Parses the markup (the stream is read to its end first) under the process-wide parse lock
    // and writes its items through this formatter's operations, so that it is laid out like the
    // rest: comments, CDATA sections and processing instructions verbatim, text trimmed at its
    // ends, references in text and attribute values kept as they stand (the rest escaped once),
    // a document type declaration dropped, an XML declaration without an encoding written
    // without one. All or nothing: markup that is not one whole document (or nests deeper than
    // 100 elements) is written as given with the layout state as it was, the column and line
    // count then following its text. So is markup that re-indenting would break or that only
    // parses because the grammar checks syntax alone: an internal subset, an entity reference
    // other than the five predefined when a document type declaration (which is dropped) could
    // declare it, a repeated attribute, a character reference to a character XML forbids, or a
    // control character other than tab, line feed and carriage return. While the library exits
    // or unloads, markup is always written as given.
    void FormatMarkup(std::ostream& out, std::istream& markup) override;
    void FormatMarkup(std::ostream& out, const std::string& markup) override;
    void FormatComment(std::ostream& out, const std::string& text, bool verbatim) override;
    void FormatCDATA(std::ostream& out, std::istream& text, bool verbatim) override;
    void FormatCDATA(std::ostream& out, const std::string& text, bool verbatim) override;
    void FormatEntityReference(std::ostream& out, const std::string& reference) override;
    // The indentation unit: two blanks.
    virtual std::string Indent() const;

private:
    // Where an operation writes (XML/PrettyOutput.h).
    class Output;

    // Resets the layout state, as every declaration does, and writes `declaration` on a line.
    void StartDocument(Output& out, const std::string& declaration);
    void LineEnd(Output& out);
    void Write(Output& out, std::string_view text);
    void Write(Output& out, const char* data, std::size_t length);
    // A start tag on one line, written at once.
    void WriteShortTag(Output& out, const std::string& name,
                       const Qor::Core::XMLAttributeMap<std::string>& attributes, bool empty);
    // An end tag, after the indentation when `indented`, written at once.
    void WriteEndTag(Output& out, bool indented, const std::string& name);
    void WriteRaw(Output& out, const char* data, std::size_t length);
    const std::string& Indentation() const { return m_indentation.back(); }
    void WriteInline(Output& out, std::string_view text);
    void WriteEscapedText(Output& out, std::string_view escaped);
    bool Reindent(std::ostream& out, const std::string& markup);
    void WriteLines(Output& out, std::string_view text, const std::string& prefix);
    void WriteBlock(Output& out, const std::string& opening, const std::string& body, const std::string& closing, bool verbatim);

    unsigned m_lineCount;
    std::size_t m_column;
    bool m_hasRecentStartTag;
    std::string m_recentStartTag;
    unsigned m_recentStartTagLine;
    std::vector<std::string> m_indentation; // the bottom entry is empty; the back is current
};
