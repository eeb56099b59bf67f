// xml_parse.cpp - the XML parser and the pretty formatter's re-indentation on any bytes: markup
// that parses comes out as a document with the same elements, markup that does not comes out as
// given, and markup that libxml2 reads as a document comes out as one libxml2 reads too.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/XMLFormatter.h"
#include "XML/XMLParser.h"

#include <libxml/parser.h>

#include <sstream>
#include <vector>

namespace {

// Records the elements as they open (with the names of their attributes, each once, as the
// formatter writes them) and close.
class ElementHandler : public Qor::Core::XMLParseHandler<Qor::Core::XMLStringPolicy<std::string>> {
public:
    std::vector<std::string> events;

    boost::shared_ptr<Qor::Core::Lock> AcquireParseLock() override { return Qor::Core::XMLParseLock(); }
    void OnCData(const std::string&) override {}
    void OnStartDocument(const std::string&, const std::string&, bool) {}
    void OnStartElement(const std::string& name) { events.push_back("<" + name); }
    void OnAttribute(const std::string& name, const Qor::Core::XMLAttributeValue<std::string>&)
    {
        const std::string entry = " " + name + "=";
        if (!events.empty() && events.back().find(entry) == std::string::npos) {
            events.back() += entry;
        }
    }
    void OnEndEmptyElement(const std::string&) { events.push_back("/>"); }
    void OnEndElement(const std::string& name) { events.push_back("</" + name); }
    void OnText(const std::string&, const Qor::Core::XMLReferenceRanges&) {}
    void OnComment(const std::string&) {}
    void OnProcessingInstruction(const std::string&, const std::string&) {}
    void OnDocumentType(bool) {}
};

typedef Qor::Core::XMLParser<ElementHandler> ElementParser;

// Whether libxml2 reads `text` as a well-formed document, loading nothing from outside it.
bool OutsideParserReads(const std::string& text)
{
    const xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeDoc(document);
    return document != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string markup = QorFuzz::Text(data, size);
    ElementParser input;
    const bool parsed = input.Parse(markup);

    std::ostringstream out;
    Qor::Core::XMLFormatter::CreatePrettyPrint()->FormatMarkup(out, markup);
    if (OutsideParserReads(markup)) {
        QorFuzz::Require(OutsideParserReads(out.str()), "markup libxml2 reads comes out as a document libxml2 reads");
    }
    if (!parsed) {
        QorFuzz::Require(out.str() == markup, "markup that is no document is written as given");
        return 0;
    }
    ElementParser output;
    QorFuzz::Require(output.Parse(out.str()), "re-indented markup is a document");
    QorFuzz::Require(output.events == input.events, "re-indented markup has the same elements");
    return 0;
}
