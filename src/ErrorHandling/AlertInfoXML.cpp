// AlertInfoXML.cpp - the XML form of an alert, the one element every alert is written as.
#include "Infrastructure/QorCore/AlertInfo.h"

#include "Infrastructure/QorCore/XMLWriter.h"
#include "XML/XMLNames.h"

namespace Qor {
namespace Core {

namespace {

// The stack as an element of "Context" elements; nothing when it is missing or empty.
void WriteStack(XMLWriter& writer, std::ostream& out, const char* name, const AlertInfo::ContextStackPtr& stack)
{
    if (!stack || stack->empty()) {
        return;
    }
    out << writer.StartTag(name, XMLAttributeMap<std::string>());
    for (const CodeContext& context : *stack) {
        context.ToXML(writer, out);
    }
    out << writer.EndTag();
}

} // namespace

// Attribute maps of its own rather than XMLWriter::sEMPTY_MAP, which is gone while threads still
// write alerts during exit.
void AlertInfo::ToXML(XMLWriter& writer, std::ostream& out, const std::string& circumstance) const
{
    out << writer.StartTag(XMLElementName(), XMLAttributeMap<std::string>());
    if (!circumstance.empty()) {
        out << writer.Tag("Circumstance", circumstance);
    }
    FieldMap data;
    GetAllData(data);
    // A key that is no name would make the element, and every document around it, unreadable.
    for (const auto& item : data) {
        out << writer.Tag(ToXMLName(item.first), item.second);
    }
    WriteStack(writer, out, "CallStack", m_callStack);
    WriteStack(writer, out, "UnwindStack", m_unwindStack);
    out << writer.EndTag();
}

} // namespace Core
} // namespace Qor
