// PrettyXMLHandler.cpp - the parse handler that re-indents markup through a pretty-printing formatter.
#include "XML/PrettyXMLHandler.h"

template class Qor::Core::XMLParser<PrettyPrintFormatter::XMLHandler>;

using Qor::Core::XMLAttributeMap;
using Qor::Core::XMLAttributeValue;

namespace {

// The run with its character data escaped and its references as they stand.
std::string EscapedRun(const std::string& text, const Qor::Core::XMLReferenceRanges& references)
{
    std::string escaped;
    std::size_t start = 0;
    for (const auto& reference : references) {
        escaped += Qor::Core::XMLEscape(text.substr(start, reference.first - start));
        escaped.append(text, reference.first, reference.second);
        start = reference.first + reference.second;
    }
    return escaped + Qor::Core::XMLEscape(text.substr(start));
}

} // namespace

boost::shared_ptr<Qor::Core::Lock> PrettyPrintFormatter::XMLHandler::AcquireParseLock()
{
    return Qor::Core::XMLParseLock();
}

void PrettyPrintFormatter::XMLHandler::SettleStartTag()
{
    if (!m_open.empty() && !m_open.back().startTagWritten) {
        m_formatter->FormatStartTag(*m_out, m_open.back().name, m_open.back().attributes, false);
        m_open.back().startTagWritten = true;
    }
}

void PrettyPrintFormatter::XMLHandler::OnStartDocument(const std::string& version, const std::string& encoding,
                                                       bool standalone)
{
    m_formatter->FormatStartDoc(*m_out, version, encoding, standalone);
}

void PrettyPrintFormatter::XMLHandler::OnStartElement(const std::string& name)
{
    SettleStartTag();
    m_open.push_back(Element{false, name, XMLAttributeMap<std::string>()});
}

void PrettyPrintFormatter::XMLHandler::OnAttribute(const std::string& name, const XMLAttributeValue<std::string>& value)
{
    if (!m_open.empty()) {
        m_open.back().attributes[name] = value;
    }
}

void PrettyPrintFormatter::XMLHandler::OnEndEmptyElement(const std::string&)
{
    if (m_open.empty()) {
        return;
    }
    if (!m_open.back().startTagWritten) {
        m_formatter->FormatStartTag(*m_out, m_open.back().name, m_open.back().attributes, true);
    }
    m_open.pop_back();
}

void PrettyPrintFormatter::XMLHandler::OnEndElement(const std::string& name)
{
    if (!m_open.empty()) {
        if (!m_open.back().startTagWritten) {
            m_formatter->FormatStartTag(*m_out, m_open.back().name, m_open.back().attributes, false);
        }
        m_open.pop_back();
    }
    m_formatter->FormatEndTag(*m_out, name);
}

void PrettyPrintFormatter::XMLHandler::OnText(const std::string& text, const Qor::Core::XMLReferenceRanges& references)
{
    SettleStartTag();
    if (references.empty()) {
        m_formatter->FormatText(*m_out, text);
    } else {
        m_formatter->WriteEscapedText(*m_out, EscapedRun(text, references));
    }
}

void PrettyPrintFormatter::XMLHandler::OnComment(const std::string& text)
{
    SettleStartTag();
    m_formatter->FormatComment(*m_out, text, true);
}

void PrettyPrintFormatter::XMLHandler::OnCData(const std::string& text)
{
    SettleStartTag();
    m_formatter->FormatCDATA(*m_out, text, true);
}

void PrettyPrintFormatter::XMLHandler::OnProcessingInstruction(const std::string& target, const std::string& data)
{
    SettleStartTag();
    m_formatter->FormatProcessingInstruction(*m_out, target, data, true);
}
