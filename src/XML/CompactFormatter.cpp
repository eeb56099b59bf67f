// CompactFormatter.cpp - the compact XML layout: every item as it is, nothing between items.
#include "Infrastructure/QorCore/XMLFormatter.h"

#include "Infrastructure/QorCore/XMLTranscodeFilter.h"
#include "XML/FormatterSupport.h"

#include <boost/iostreams/filtering_stream.hpp>

using Qor::Core::XMLAttributeMap;

namespace {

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
    out.put('<');
    Put(out, name);
    for (const auto& attribute : attributes) {
        out.put(' ');
        Put(out, attribute.first);
        out.write("=\"", 2);
        attribute.second.WriteTo(out);
        out.put('"');
    }
    if (empty) {
        out.write("/>", 2);
    } else {
        out.put('>');
    }
}

void CompactFormatter::FormatText(std::ostream& out, std::istream& text)
{
    boost::iostreams::filtering_istream escaped;
    escaped.push(Qor::Core::XMLTranscodeFilter<std::string>());
    escaped.push(text);
    Qor::Core::CopyStream(escaped, out);
}

void CompactFormatter::FormatText(std::ostream& out, const std::string& text) { Put(out, Qor::Core::XMLEscape(text)); }

void CompactFormatter::FormatEndTag(std::ostream& out, const std::string& name)
{
    out.write("</", 2);
    Put(out, name);
    out.put('>');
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
    out << "<!--" << text << "-->";
}

void CompactFormatter::FormatCDATA(std::ostream& out, std::istream& text, bool)
{
    out << "<![CDATA[";
    Qor::Core::CopyStream(text, out);
    out << "]]>";
}

void CompactFormatter::FormatCDATA(std::ostream& out, const std::string& text, bool)
{
    out << "<![CDATA[" << text << "]]>";
}

void CompactFormatter::FormatEntityReference(std::ostream& out, const std::string& reference) { Put(out, reference); }
