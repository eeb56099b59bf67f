// CodeContextXML.cpp - the XML form of a code context, the element "Context".
#include "Infrastructure/QorCore/CodeContext.h"

#include "Infrastructure/QorCore/XMLWriter.h"

namespace Qor {
namespace Core {

// A map of its own rather than XMLWriter::sEMPTY_MAP, which is gone while threads still write
// alerts during exit.
void CodeContext::ToXML(XMLWriter& writer, std::ostream& out) const
{
    const XMLAttributeMap<std::string> noAttributes;
    out << writer.StartTag("Context", noAttributes);
    for (const auto& item : m_contextInfo) {
        out << writer.Tag(item.first, item.second);
    }
    if (!m_variables.empty()) {
        out << writer.StartTag("Variables", noAttributes);
        for (const auto& variable : m_variables) {
            XMLAttributeMap<std::string> attributes;
            attributes["name"].AppendText(variable.first, true);
            out << writer.Tag("Var", attributes, variable.second);
        }
        out << writer.EndTag();
    }
    out << writer.EndTag();
}

} // namespace Core
} // namespace Qor
