// XMLFormatter.cpp - the members shared by both layouts and the formatter factories.
#include "Infrastructure/QorCore/XMLFormatter.h"

#include <boost/make_shared.hpp>

namespace Qor {
namespace Core {

// Composes the style sheet instruction and the whole element from the formatter's smaller Format
// calls, and creates the two layouts, each handed out as a shared pointer to the base.
XMLFormatter::~XMLFormatter() = default;

void XMLFormatter::FormatStyleSheet(std::ostream& out, const std::string& href, const std::string& type)
{
    FormatProcessingInstruction(out, "xml-stylesheet", "type=\"" + type + "\"\nhref=\"" + href + "\"", false);
}

void XMLFormatter::FormatTag(std::ostream& out, const std::string& name, const XMLAttributeMap<std::string>& attributes,
                             const std::string& text)
{
    // Empty text is announced to the start tag, because no end tag follows in that case.
    FormatStartTag(out, name, attributes, text.empty());
    if (!text.empty()) {
        FormatText(out, text);
        FormatEndTag(out, name);
    }
}

boost::shared_ptr<XMLFormatter> XMLFormatter::CreateCompact() { return boost::make_shared<CompactFormatter>(); }

boost::shared_ptr<XMLFormatter> XMLFormatter::CreatePrettyPrint() { return boost::make_shared<PrettyPrintFormatter>(); }

} // namespace Core
} // namespace Qor
