// AlertInfoXML.cpp - the XML form of an alert, the one element every alert is written as.
#include "Infrastructure/QorCore/AlertInfo.h"

#include "Infrastructure/QorCore/XMLWriter.h"
#include "XML/XMLNames.h"

namespace Qor {
namespace Core {

namespace {

// The stack as an element of "Context" elements; nothing when it is missing or empty.
void WriteStack(XMLWriter& writer, std::ostream& out, const char* name, const AlertInfo::ContextStack* stack)
{
    if (stack == nullptr || stack->empty()) {
        return;
    }
    out << writer.StartTag(name, XMLAttributeMap<std::string>());
    for (const CodeContext& context : *stack) {
        context.ToXML(writer, out);
    }
    out << writer.EndTag();
}

// Attribute maps of its own rather than XMLWriter::sEMPTY_MAP, which is gone while threads still
// write alerts during exit.
void WriteAlert(XMLWriter& writer, std::ostream& out, const std::string& elementName, const std::string& circumstance,
                const FieldMap& data, const AlertInfo::ContextStack* callStack,
                const AlertInfo::ContextStack* unwindStack)
{
    out << writer.StartTag(elementName, XMLAttributeMap<std::string>());
    if (!circumstance.empty()) {
        out << writer.Tag("Circumstance", circumstance);
    }
    // A key that is no name would make the element, and every document around it, unreadable.
    for (const auto& item : data) {
        out << writer.Tag(ToXMLName(item.first), item.second);
    }
    WriteStack(writer, out, "CallStack", callStack);
    WriteStack(writer, out, "UnwindStack", unwindStack);
    out << writer.EndTag();
}

} // namespace

// The items are written from a copy, in the copy's order, as the snapshot writes its own.
void AlertInfo::ToXML(XMLWriter& writer, std::ostream& out, const std::string& circumstance) const
{
    FieldMap data;
    GetAllData(data);
    WriteAlert(writer, out, XMLElementName(), circumstance, data, m_callStack.get(), m_unwindStack.get());
}

AlertInfo::Snapshot AlertInfo::TakeSnapshot(const std::string& circumstance) const
{
    Snapshot snapshot;
    snapshot.m_elementName = XMLElementName();
    snapshot.m_circumstance = circumstance;
    GetAllData(snapshot.m_data);
    if (m_callStack) {
        snapshot.m_callStack = *m_callStack;
    }
    if (m_unwindStack) {
        snapshot.m_unwindStack = *m_unwindStack;
    }
    return snapshot;
}

void AlertInfo::Snapshot::ToXML(XMLWriter& writer, std::ostream& out) const
{
    WriteAlert(writer, out, m_elementName, m_circumstance, m_data, &m_callStack, &m_unwindStack);
}

} // namespace Core
} // namespace Qor
