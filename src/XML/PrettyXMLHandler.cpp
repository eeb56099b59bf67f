// PrettyXMLHandler.cpp - the parse handler that re-indents markup through a pretty-printing formatter.
#include "XML/PrettyXMLHandler.h"

#include "XML/FormatterSupport.h"
#include "XML/PrettyOutput.h"
#include "XML/XMLCharClasses.h"

#include <algorithm>
#include <array>
#include <typeinfo>

template class Qor::Core::XMLParser<PrettyPrintFormatter::XMLHandler>;

using Qor::Core::XMLAttributeMap;
using Qor::Core::XMLAttributeValue;

namespace {

// The run with its character data escaped and its references as they stand, into `escaped`.
void EscapeRun(const std::string& text, const Qor::Core::XMLReferenceRanges& references, std::string& escaped)
{
    escaped.clear();
    std::size_t start = 0;
    for (const auto& reference : references) {
        Qor::Core::AppendEscaped(escaped, text.data() + start, text.data() + reference.first);
        escaped.append(text, reference.first, reference.second);
        start = reference.first + reference.second;
    }
    Qor::Core::AppendEscaped(escaped, text.data() + start, text.data() + text.size());
}

constexpr unsigned long kBeyondUnicode = 0x110000;

// The value of the character reference "&#digits;" or "&#xdigits;", at most kBeyondUnicode.
unsigned long CharacterReferenceValue(const char* reference, std::size_t length)
{
    const bool hex = reference[2] == 'x';
    unsigned long value = 0;
    for (std::size_t i = hex ? 3 : 2; i + 1 < length; ++i) {
        value = std::min(value * (hex ? 16 : 10) + Qor::Core::XMLCharTableBuild::HexValue(reference[i]), kBeyondUnicode);
    }
    return value;
}

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The end of the reference that begins at `reference`; the grammar has matched it, up to its ";".
const char* ReferenceEnd(const char* reference, const char* last)
{
    const char* end = reference;
    while (end != last && *end != ';') {
        ++end;
    }
    return end + 1;
}

// The bytes a scan of text as written stops at: a reference, or a character escaping replaces
// that may stand as itself in text.
constexpr std::array<bool, 256> MakeTextStops()
{
    std::array<bool, 256> stops{};
    for (const char c : {'&', '>', '\'', '"'}) {
        stops[static_cast<unsigned char>(c)] = true;
    }
    return stops;
}

constexpr std::array<bool, 256> kTextStops = MakeTextStops();

// The text of a run as written, the five predefined entities replaced and the other references
// kept as they stand at the places `references` gives: what the parser hands to OnText.
void ResolveRun(const char* first, const char* last, std::string& text, Qor::Core::XMLReferenceRanges& references)
{
    for (const char* c = first; c != last; ++c) {
        if (*c != '&') {
            text.push_back(*c);
            continue;
        }
        const char* const end = ReferenceEnd(c, last);
        char replacement = 0;
        if (Qor::Core::XMLPredefinedEntity(c, end, replacement)) {
            text.push_back(replacement);
        } else {
            references.emplace_back(text.size(), static_cast<std::size_t>(end - c));
            text.append(c, end);
        }
        c = end - 1;
    }
}

// Whether XML 1.0 allows the character `c` in a document.
bool IsXMLCharacter(unsigned long c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c < kBeyondUnicode);
}

} // namespace

boost::shared_ptr<Qor::Core::Lock> PrettyPrintFormatter::XMLHandler::AcquireParseLock()
{
    return Qor::Core::XMLParseLock();
}

void PrettyPrintFormatter::XMLHandler::SettleStartTag()
{
    if (m_depth != 0 && !Innermost().startTagWritten) {
        WriteStartTag(false);
        Innermost().startTagWritten = true;
    }
}

void PrettyPrintFormatter::XMLHandler::WriteStartTag(bool empty)
{
    DropEarlierAttributes(Innermost());
    m_formatter->FormatStartTag(*m_out, Innermost().name, Innermost().attributes, empty);
}

void PrettyPrintFormatter::XMLHandler::DropEarlierAttributes(Element& element)
{
    if (element.attributeCount == element.attributes.size()) {
        return;
    }
    XMLAttributeMap<std::string> own;
    std::for_each(element.attributes.begin(), element.attributes.begin() + static_cast<std::ptrdiff_t>(element.attributeCount),
                  [&own](const XMLAttributeMap<std::string>::Entry& entry) { own[entry.first] = entry.second; });
    element.attributes = std::move(own);
}

void PrettyPrintFormatter::XMLHandler::CheckReference(const char* reference, std::size_t length)
{
    if (reference[1] == '#') {
        m_refused = m_refused || !IsXMLCharacter(CharacterReferenceValue(reference, length));
    } else {
        // Only the document type declaration can declare the entity, and it is not written.
        m_refused = m_refused || m_documentType;
    }
}

// A new parser is made for every markup, so an empty encoding is one the markup did not give.
void PrettyPrintFormatter::XMLHandler::OnStartDocument(const std::string& version, const std::string& encoding,
                                                       bool standalone)
{
    if (encoding.empty()) {
        Output out(*m_out);
        m_formatter->StartDocument(out, Qor::Core::XMLDeclaration(version, nullptr, standalone));
    } else {
        m_formatter->FormatStartDoc(*m_out, version, encoding, standalone);
    }
}

void PrettyPrintFormatter::XMLHandler::OnDocumentType(bool internalSubset)
{
    m_documentType = true;
    m_refused = m_refused || internalSubset;
}

void PrettyPrintFormatter::XMLHandler::OnStartElement(const std::string& name)
{
    SettleStartTag();
    if (m_depth == m_open.size()) {
        m_open.push_back(Element{false, name, XMLAttributeMap<std::string>(), 0});
    } else {
        Element& element = m_open[m_depth];
        element.startTagWritten = false;
        element.name = name;
        element.attributeCount = 0;
    }
    ++m_depth;
}

void PrettyPrintFormatter::XMLHandler::OnAttribute(const std::string& name, const XMLAttributeValue<std::string>& value)
{
    if (m_depth == 0) {
        return;
    }
    Element& element = Innermost();
    const auto own = element.attributes.begin();
    const auto next = own + static_cast<std::ptrdiff_t>(element.attributeCount);
    const bool repeated = std::any_of(own, next, [&name](const XMLAttributeMap<std::string>::Entry& entry) {
        return entry.first == name;
    });
    m_refused = m_refused || repeated;
    value.ForEachEntityReference(
        [this](const std::string& reference) { CheckReference(reference.data(), reference.size()); });
    if (repeated || next == element.attributes.end() || next->first != name) {
        DropEarlierAttributes(element);
    }
    // No own attribute before the next entry has the name (unless repeated): this is the entry
    // operator[] finds.
    element.attributes[name] = value;
    if (!repeated) {
        ++element.attributeCount;
    }
}

void PrettyPrintFormatter::XMLHandler::OnEndEmptyElement(const std::string&)
{
    if (m_depth == 0) {
        return;
    }
    if (!Innermost().startTagWritten) {
        WriteStartTag(true);
    }
    --m_depth;
}

void PrettyPrintFormatter::XMLHandler::OnEndElement(const std::string& name)
{
    if (m_depth != 0) {
        if (!Innermost().startTagWritten) {
            WriteStartTag(false);
        }
        --m_depth;
    }
    m_formatter->FormatEndTag(*m_out, name);
}

void PrettyPrintFormatter::XMLHandler::OnText(const std::string& text, const Qor::Core::XMLReferenceRanges& references)
{
    SettleStartTag();
    for (const auto& reference : references) {
        CheckReference(text.data() + reference.first, reference.second);
    }
    if (references.empty()) {
        m_formatter->FormatText(*m_out, text);
    } else {
        EscapeRun(text, references, m_escaped);
        Output out(*m_out);
        m_formatter->WriteEscapedText(out, m_escaped);
    }
}

void PrettyPrintFormatter::XMLHandler::OnRawText(const char* first, const char* last)
{
    while (first != last && IsTrimmed(*first)) {
        ++first;
    }
    while (last != first && IsTrimmed(last[-1])) {
        --last;
    }
    if (first == last) {
        return;
    }
    // Escaping gives back what is written unless a character escaping replaces stands as itself
    // (markup with a control character that it replaces is never re-indented); a reference
    // stays as written either way.
    bool asWritten = true;
    bool kept = false;
    for (const char* c = first; c != last; ++c) {
        if (!kTextStops[static_cast<unsigned char>(*c)]) {
            continue;
        }
        if (*c == '&') {
            const char* const end = ReferenceEnd(c, last);
            char replacement = 0;
            if (!Qor::Core::XMLPredefinedEntity(c, end, replacement)) {
                kept = true;
                CheckReference(c, static_cast<std::size_t>(end - c));
            }
            c = end - 1;
        } else {
            asWritten = false;
        }
    }
    // A text without kept references goes through FormatText, which a derived formatter may
    // lay out otherwise.
    if (!asWritten || (!kept && typeid(*m_formatter) != typeid(PrettyPrintFormatter))) {
        m_resolved.clear();
        m_references.clear();
        ResolveRun(first, last, m_resolved, m_references);
        OnText(m_resolved, m_references);
        return;
    }
    SettleStartTag();
    Output out(*m_out);
    m_formatter->WriteEscapedText(out, std::string_view(first, static_cast<std::size_t>(last - first)));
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
