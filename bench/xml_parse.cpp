// xml_parse.cpp - XML parse throughput: XMLParser with a counting handler against expat, libxml2's
// SAX parser and pugixml; re-indenting (FormatMarkup) against pugixml's parse and indented save.
#include "Infrastructure/QorCore/XMLFormatter.h"
#include "XML/XMLParser.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/parser.h>
#include <pugixml.hpp>

#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// About 10 MB: three levels of elements with two attributes each, text with entity and character
// references, a comment and a CDATA section in every section.
std::string MakeDocument()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
    int n = 0;
    // The size is tested only between sections, so the text ends with a complete section, slightly
    // above 10 MB.
    while (text.size() < 10 * 1000 * 1000) {
        const std::string section = std::to_string(n++);
        text += " <section id=\"" + section + "\" kind=\"a&amp;b\">\n  <!-- section " + section + " -->\n";
        for (int i = 0; i < 50; ++i) {
            const std::string item = std::to_string(i);
            // The references make parsers replace text rather than just slice it: the name reads
            // as "it's A", and &#x41; is another "A". Item ids restart at 0 in each section.
            text += "  <item id=\"" + item + "\" name=\"it&apos;s &#65;\">Item " + item +
                    ": x &lt; y &amp;&amp; y &gt; z, so &#x41; holds</item>\n";
        }
        // The CDATA section holds "<" and "&" that must be taken as plain text, and the empty
        // element has no attributes, a case LibXml2Start has to handle.
        text += "  <![CDATA[raw <data> & more]]>\n  <empty/>\n </section>\n";
    }
    return text + "</root>\n";
}

const std::string& Document()
{
    // Built once on the first call; returning a reference lets all benchmarks parse the same bytes
    // without copying them.
    static const std::string document = MakeDocument();
    return document;
}

// Counts what it is handed, the least any parser's client does.
class CountingHandler : public Qor::Core::XMLParseHandler<Qor::Core::XMLStringPolicy<std::string>> {
public:
    // Number of callbacks received, whatever their kind.
    std::size_t items = 0;
    // Total length of element names, attribute values, text, comments and similar content;
    // attribute names are left out.
    std::size_t characters = 0;

    boost::shared_ptr<Qor::Core::Lock> AcquireParseLock() override { return Qor::Core::XMLParseLock(); }
    void OnCData(const std::string& text) override { Count(text.size()); }
    // From here on the handlers are not marked override, so the compiler won't point out a
    // signature that stops matching what the parser calls.
    void OnStartDocument(const std::string&, const std::string&, bool) { Count(0); }
    void OnStartElement(const std::string& name) { Count(name.size()); }
    void OnAttribute(const std::string&, const Qor::Core::XMLAttributeValue<std::string>& value)
    {
        // Only the value is counted, as in ExpatStart, to keep the work comparable.
        Count(value.GetText().size());
    }
    void OnEndEmptyElement(const std::string&) { Count(0); }
    void OnEndElement(const std::string&) { Count(0); }
    void OnText(const std::string& text, const Qor::Core::XMLReferenceRanges&) { Count(text.size()); }
    void OnComment(const std::string& text) { Count(text.size()); }
    void OnProcessingInstruction(const std::string&, const std::string& data) { Count(data.size()); }
    void OnDocumentType(bool) { Count(0); }

private:
    void Count(std::size_t length)
    {
        ++items;
        characters += length;
    }
};

// Bytes are those of the input, so parsers can be compared by throughput. The items counter holds
// one pass's figure, not a sum; benchmarks that don't count pass 0.
void Report(benchmark::State& state, std::size_t items)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
    state.counters["items"] = static_cast<double>(items);
}

void BM_XMLParser(benchmark::State& state)
{
    std::size_t items = 0;
    for (auto _ : state) {
        // A new parser for each pass starts the counters at zero. They are read from the parser
        // itself, which has the handler's members.
        Qor::Core::XMLParser<CountingHandler> parser;
        if (!parser.Parse(Document())) {
            state.SkipWithError("no match");
        }
        items = parser.items;
        benchmark::DoNotOptimize(parser.characters);
    }
    Report(state, items);
}
BENCHMARK(BM_XMLParser)->Unit(benchmark::kMillisecond);

// The same two figures as CountingHandler, for the C callbacks, which reach them through their
// user data pointer. The libxml2 callbacks share it.
struct ExpatCounts {
    std::size_t items = 0;
    std::size_t characters = 0;
};

// Counts one item for the element and one for each attribute. For <section id="7" kind="a&amp;b">
// that is 3 items and 7 + 1 + 3 = 11 characters, since the value arrives as "a&b".
void XMLCALL ExpatStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* counts = static_cast<ExpatCounts*>(data);
    ++counts->items;
    counts->characters += std::char_traits<char>::length(name);
    // The list alternates names and values and ends with a null name, so the step is two and
    // attribute[1] is the value.
    for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
        ++counts->items;
        counts->characters += std::char_traits<char>::length(attribute[1]);
    }
}

void XMLCALL ExpatEnd(void* data, const XML_Char*) { ++static_cast<ExpatCounts*>(data)->items; }

// The text is not null-terminated, so only the length tells its size. Expat may deliver one run of
// text in several calls, for instance around references, so item counts can differ between parsers
// for the same document.
void XMLCALL ExpatText(void* data, const XML_Char*, int length)
{
    auto* counts = static_cast<ExpatCounts*>(data);
    ++counts->items;
    counts->characters += static_cast<std::size_t>(length);
}

void XMLCALL ExpatComment(void* data, const XML_Char* text)
{
    auto* counts = static_cast<ExpatCounts*>(data);
    ++counts->items;
    counts->characters += std::char_traits<char>::length(text);
}

void BM_Expat(benchmark::State& state)
{
    std::size_t items = 0;
    for (auto _ : state) {
        ExpatCounts counts;
        // With no encoding given, expat follows the document's own declaration. A parser handles
        // one document, so each pass creates and frees its own.
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &counts);
        XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
        XML_SetCharacterDataHandler(parser, ExpatText);
        XML_SetCommentHandler(parser, ExpatComment);
        // The final 1 marks this as the last piece, so an incomplete document is an error. The
        // size fits an int, being about 10 million.
        if (XML_Parse(parser, Document().data(), static_cast<int>(Document().size()), 1) != XML_STATUS_OK) {
            state.SkipWithError("no match");
        }
        XML_ParserFree(parser);
        items = counts.items;
        benchmark::DoNotOptimize(counts.characters);
    }
    Report(state, items);
}
BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond);

void BM_Pugixml(benchmark::State& state)
{
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a copy of its own, which leaves the shared document untouched.
        // Comments are asked for because the default flags drop them, and the other parsers report
        // them.
        const pugi::xml_parse_result result =
            document.load_buffer(Document().data(), Document().size(), pugi::parse_default | pugi::parse_comments);
        if (!result) {
            state.SkipWithError("no match");
        }
        benchmark::DoNotOptimize(document.first_child());
    }
    // The result is a tree rather than a series of callbacks, so there is no item count to give.
    Report(state, 0);
}
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond);

// libxml2 passes no attribute list at all to an element without attributes.
void LibXml2Start(void* data, const xmlChar* name, const xmlChar** attributes)
{
    // A list holding only the terminator: ExpatStart reads the first entry without testing the
    // list itself, so a null list would crash it. <root> and <empty/> take this path.
    static const char* const none[] = {nullptr};
    ExpatStart(data, reinterpret_cast<const char*>(name),
               attributes != nullptr ? reinterpret_cast<const char**>(attributes) : const_cast<const char**>(none));
}

void LibXml2End(void* data, const xmlChar*) { ++static_cast<ExpatCounts*>(data)->items; }

// ExpatText never looks at the characters, so a null pointer can stand in for them.
void LibXml2Text(void* data, const xmlChar*, int length) { ExpatText(data, nullptr, length); }

void LibXml2Comment(void* data, const xmlChar* text) { ExpatComment(data, reinterpret_cast<const char*>(text)); }

// libxml2's SAX1 callbacks hand attributes as a null-terminated list of name and value pairs, as
// expat does; references are replaced, as the other parsers do.
void BM_LibXml2Sax(benchmark::State& state)
{
    xmlSAXHandler handler;
    // Zeroing leaves the unused callbacks null, so those events are skipped, and leaves out the
    // SAX2 marker, so libxml2 calls the SAX1 startElement and endElement set below.
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = LibXml2Start;
    handler.endElement = LibXml2End;
    handler.characters = LibXml2Text;
    // CDATA has a callback of its own with the same signature; without this line its text would go
    // uncounted.
    handler.cdataBlock = LibXml2Text;
    handler.comment = LibXml2Comment;
    std::size_t items = 0;
    for (auto _ : state) {
        ExpatCounts counts;
        if (xmlSAXUserParseMemory(&handler, &counts, Document().data(), static_cast<int>(Document().size())) != 0) {
            state.SkipWithError("no match");
        }
        items = counts.items;
        benchmark::DoNotOptimize(counts.characters);
    }
    Report(state, items);
}
BENCHMARK(BM_LibXml2Sax)->Unit(benchmark::kMillisecond);

// A re-indent's figures: the input's bytes per second and the size of the text written.
void ReportOutput(benchmark::State& state, std::size_t bytes)
{
    Report(state, 0);
    state.counters["bytes"] = static_cast<double>(bytes);
}

// Re-indenting: the whole document through a pretty formatter's FormatMarkup into a string.
void BM_FormatMarkupPretty(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        // Creating the formatter is part of each timed pass; the pointer returned lives until the
        // end of this statement.
        Qor::Core::XMLFormatter::CreatePrettyPrint()->FormatMarkup(out, Document());
        bytes = static_cast<std::size_t>(out.tellp());
        benchmark::DoNotOptimize(bytes);
    }
    ReportOutput(state, bytes);
}
BENCHMARK(BM_FormatMarkupPretty)->Unit(benchmark::kMillisecond);

// pugixml's re-indent: parse, then save indented into a string.
void BM_PugixmlParseSaveIndented(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        pugi::xml_document document;
        // The declaration is kept here, unlike in BM_Pugixml, so that save writes back the input's
        // own, encoding included. The input's whitespace between elements is dropped by default,
        // so it doesn't add to the new indentation.
        if (!document.load_buffer(Document().data(), Document().size(),
                                  pugi::parse_default | pugi::parse_comments | pugi::parse_declaration)) {
            state.SkipWithError("no match");
        }
        std::ostringstream out;
        document.save(out, "  ", pugi::format_indent);
        bytes = static_cast<std::size_t>(out.tellp());
        benchmark::DoNotOptimize(bytes);
    }
    // The rate is based on the input size, while the indented size is shown only as a counter.
    ReportOutput(state, bytes);
}
BENCHMARK(BM_PugixmlParseSaveIndented)->Unit(benchmark::kMillisecond);

} // namespace
