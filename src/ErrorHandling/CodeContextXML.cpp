// CodeContextXML.cpp - the XML form of a code context, the element "Context".
#include "Infrastructure/QorCore/CodeContext.h"

#include "Infrastructure/QorCore/XMLWriter.h"

namespace Qor {
namespace Core {

void CodeContext::ToXML(XMLWriter& writer, std::ostream& out) const
{
    out << writer.StartTag("Context", XMLWriter::sEMPTY_MAP);
    for (const auto& item : m_contextInfo) {
        out << writer.Tag(item.first, item.second);
    }
    if (!m_variables.empty()) {
        out << writer.StartTag("Variables", XMLWriter::sEMPTY_MAP);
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
