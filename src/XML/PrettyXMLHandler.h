// PrettyXMLHandler.h - the parse handler that writes parsed markup back through a pretty-printing formatter (internal).
#pragma once

#include "Infrastructure/QorCore/XMLFormatter.h"
#include "XML/XMLParseHandler.h"
#include "XML/XMLParser.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Hands each parsed item to the formatter's operations on one stream, so that markup is laid out
// like the rest of the document. A start tag is held back until the element's first item or its
// end, so that an element without content becomes an empty-element tag. The handler also learns
// whether the markup may be re-indented at all (Refused): the grammar checks syntax only.
class PrettyPrintFormatter::XMLHandler : public Qor::Core::XMLParseHandler<Qor::Core::XMLStringPolicy<std::string>>,
                                         public Qor::Core::XMLStringPolicy<std::string> {
public:
    XMLHandler(PrettyPrintFormatter* formatter, std::ostream& out) : m_formatter(formatter), m_out(&out) {}

    void OnCData(const std::string& text) override;
    boost::shared_ptr<Qor::Core::Lock> AcquireParseLock() override;

    void OnStartDocument(const std::string& version, const std::string& encoding, bool standalone);
    void OnStartElement(const std::string& name);
    void OnAttribute(const std::string& name, const Qor::Core::XMLAttributeValue<std::string>& value);
    // The name is not used: the innermost element ends.
    void OnEndEmptyElement(const std::string& name);
    // Writes the end tag with `name` as given.
    void OnEndElement(const std::string& name);
    void OnText(const std::string& text, const Qor::Core::XMLReferenceRanges& references);
    // A text run as written: when escaping its characters gives back what is written, it is
    // written as it stands; otherwise it goes through OnText.
    void OnRawText(const char* first, const char* last);
    void OnComment(const std::string& text);
    void OnProcessingInstruction(const std::string& target, const std::string& data);
    void OnDocumentType(bool internalSubset);

    // Whether what was parsed must be written as given: it has an internal subset (whose
    // declarations the re-indented text would lose), or an entity reference other than the five
    // predefined while its document type declaration is dropped, or it is no document even though
    // it parses (a repeated attribute, a character reference to a character XML forbids).
    bool Refused() const { return m_refused; }

private:
    // An open element. Its attributes are the first `attributeCount` entries of `attributes`; the
    // entries beyond are an earlier element's, kept so that their storage is reused when the
    // next element at this depth has attributes of the same names in the same order.
    struct Element {
        bool startTagWritten;
        std::string name;
        Qor::Core::XMLAttributeMap<std::string> attributes;
        std::size_t attributeCount;
    };

    // Writes the innermost start tag if it is still held back.
    void SettleStartTag();
    // Writes the innermost start tag, which is held back.
    void WriteStartTag(bool empty);
    // Drops the entries beyond the element's own attributes.
    static void DropEarlierAttributes(Element& element);
    // Refuses the markup for a reference kept in text or an attribute value that the re-indented
    // document could not hold.
    void CheckReference(const char* reference, std::size_t length);

    // The innermost open element; there is one.
    Element& Innermost() { return m_open[m_depth - 1]; }

    PrettyPrintFormatter* m_formatter;
    std::ostream* m_out;
    // The open elements, the innermost at m_depth - 1; the slots beyond are kept for reuse, so
    // that an element costs no allocation for its name and attributes once its depth was reached.
    std::vector<Element> m_open;
    std::size_t m_depth = 0;
    // The last escaped run of text, kept so that its storage is reused.
    std::string m_escaped;
    // A run of text as the parser would hand it on, and its references, when it is resolved here.
    std::string m_resolved;
    Qor::Core::XMLReferenceRanges m_references;
    bool m_documentType = false;
    bool m_refused = false;
};

extern template class Qor::Core::XMLParser<PrettyPrintFormatter::XMLHandler>;
