// CompactFormatter.cpp - the compact XML layout: every item as it is, nothing between items.
#include "Infrastructure/QorCore/XMLFormatter.h"

#include "Infrastructure/QorCore/XMLTranscodeFilter.h"
#include "XML/FormatterSupport.h"

#include <boost/iostreams/filtering_stream.hpp>

using Qor::Core::BlockWriter;
using Qor::Core::XMLAttributeMap;

// The frequent items (tags and text) are collected in blocks and written under one sentry each.

namespace {

// Writes each XML item to the caller's stream with no indentation or line ends, and carries no
// layout state from one call to the next. Tags and string text are gathered in a BlockWriter that
// goes straight to the stream's buffer, while the other items use the stream's own output calls.
// Names, attribute values, references and markup go out unchanged; text is escaped, and comments
// and CDATA are altered only where their content would end the section early or break the syntax.
void Put(std::ostream& out, const std::string& text) { out.write(text.data(), static_cast<std::streamsize>(text.size())); }

} // namespace

void CompactFormatter::FormatStartDoc(std::ostream& out, const std::string& version, const std::string& encoding,
                                      bool standalone)
{
    Put(out, Qor::Core::XMLDeclaration(version, encoding, standalone));
}

void CompactFormatter::FormatStartTag(std::ostream& out, const std::string& name,
                                      const XMLAttributeMap<std::string>& attributes, bool empty)
{
    const std::ostream::sentry ok(out);
    // The block writes to the stream buffer directly, so this test is what keeps output off a
    // stream that has already failed.
    if (!ok) {
        return;
    }
    BlockWriter block(out);
    block.Put('<');
    block.Put(name);
    for (const auto& attribute : attributes) {
        block.Put(' ');
        block.Put(attribute.first);
        block.Put("=\"", 2);
        block.Put(attribute.second.GetText());
        block.Put('"');
    }
    if (empty) {
        block.Put("/>", 2);
    } else {
        block.Put('>');
    }
    // Needed even for a short tag: the 9 characters of <a b="1"> are still in the block here, and
    // its destructor writes nothing.
    block.Flush();
}

void CompactFormatter::FormatText(std::ostream& out, std::istream& text)
{
    boost::iostreams::filtering_istream escaped;
    escaped.push(Qor::Core::XMLTranscodeFilter<std::string>());
    // The source goes in last, as it completes the chain; what is read from it then passes through
    // the filter.
    escaped.push(text);
    Qor::Core::CopyStream(escaped, out);
}

void CompactFormatter::FormatText(std::ostream& out, const std::string& text)
{
    const std::ostream::sentry ok(out);
    if (ok) {
        BlockWriter block(out);
        Qor::Core::PutEscaped(block, text);
        block.Flush();
    }
}

void CompactFormatter::FormatEndTag(std::ostream& out, const std::string& name)
{
    const std::ostream::sentry ok(out);
    if (ok) {
        BlockWriter block(out);
        block.Put("</", 2);
        block.Put(name);
        block.Put('>');
        block.Flush();
    }
}

void CompactFormatter::FormatProcessingInstruction(std::ostream& out, const std::string& target,
                                                   const std::string& data, bool)
{
    out << "<?" << target << ' ' << data << "?>";
}

void CompactFormatter::FormatMarkup(std::ostream& out, std::istream& markup) { Qor::Core::CopyStream(markup, out); }

void CompactFormatter::FormatMarkup(std::ostream& out, const std::string& markup) { Put(out, markup); }

void CompactFormatter::FormatComment(std::ostream& out, const std::string& text, bool)
{
    // As "-->" follows at once, "a-" is written as "<!--a- -->".
    out << "<!--" << Qor::Core::CommentText(text, true) << "-->";
}

void CompactFormatter::FormatCDATA(std::ostream& out, std::istream& text, bool)
{
    out << "<![CDATA[";
    // One object serves all blocks, so its bracket count carries over when "]]" ends one block and
    // ">" starts the next.
    Qor::Core::CDATAText section;
    const auto write = [&out](const char* piece, std::size_t size) { out.write(piece, static_cast<std::streamsize>(size)); };
    Qor::Core::ForEachBlock(text, [&](const char* data, std::size_t length) { section.Put(data, length, write); });
    out << "]]>";
}

void CompactFormatter::FormatCDATA(std::ostream& out, const std::string& text, bool)
{
    // For example, "a]]>b" gives "<![CDATA[a]]]]><![CDATA[>b]]>".
    out << "<![CDATA[" << Qor::Core::CDATAText::Of(text) << "]]>";
}

void CompactFormatter::FormatEntityReference(std::ostream& out, const std::string& reference) { Put(out, reference); }
