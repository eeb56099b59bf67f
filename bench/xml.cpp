// xml.cpp - XML writing throughput: the compact XMLWriter against libxml2 and pugixml, and escaping.
#include "Infrastructure/QorCore/XMLFormatter.h"
#include "Infrastructure/QorCore/XMLTranscodeFilter.h"
#include "Infrastructure/QorCore/XMLWriter.h"

#include <benchmark/benchmark.h>
#include <boost/iostreams/filtering_stream.hpp>
#include <libxml/xmlwriter.h>
#include <pugixml.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace {

// One element of the document: its attributes and its text (leaves only).
struct Element {
    std::string id;
    std::string kind;
    // Left empty for groups and sections, since Make fills it for leaves only.
    std::string text;
};

// 10 groups of 100 sections of 99 items: 100 010 elements below the root, three levels deep, two
// attributes each, text with characters to escape on the items; about 10 MiB written. Only "<", ">"
// and "&" occur, which all three writers escape alike, so all write documents of the same size.
constexpr int kGroups = 10;
constexpr int kSections = 100;
constexpr int kItems = 99;

// Three flat lists in document order, with no parent links: position alone ties a child to its
// parent. Section s of group g is sections[g * 100 + s], so Walk must use the same constants as
// the constructor.
struct Document {
    std::vector<Element> groups;
    std::vector<Element> sections;
    std::vector<Element> items;

    Document()
    {
        // One counter numbers all levels in the order the elements open: group 0 is followed by
        // section 1, its items 2 to 100, then section 101.
        int n = 0;
        for (int g = 0; g < kGroups; ++g) {
            groups.push_back(Make(n++, false));
            for (int s = 0; s < kSections; ++s) {
                sections.push_back(Make(n++, false));
                for (int i = 0; i < kItems; ++i) {
                    items.push_back(Make(n++, true));
                }
            }
        }
    }

    static Element Make(int n, bool leaf)
    {
        const std::string number = std::to_string(n);
        // Every third number gets a kind that needs escaping, so attribute escaping is exercised
        // at all three levels: 3 gives "a<b & c", 4 gives "plain".
        Element element{number, n % 3 == 0 ? "a<b & c" : "plain", ""};
        if (leaf) {
            element.text = "Item " + number + ": x < y && y > z, so a<b & b>c hold";
        }
        return element;
    }
};

const Document& TheDocument()
{
    // Built on the first call and then shared read-only, so the writers are fed identical elements
    // and later passes don't build them again.
    static const Document document;
    return document;
}

// Calls writeGroup, writeSection and writeItem in document order.
template <class G, class S, class I, class E> void Walk(G writeGroup, S writeSection, I writeItem, E endElement)
{
    const Document& d = TheDocument();
    // These two indexes run through the whole document and are not reset per parent; that is how
    // the flat lists yield the right children.
    std::size_t section = 0;
    std::size_t item = 0;
    for (const Element& group : d.groups) {
        writeGroup(group);
        for (int s = 0; s < kSections; ++s) {
            writeSection(d.sections[section++]);
            for (int i = 0; i < kItems; ++i) {
                // No endElement follows an item, so writeItem has to close its own element. The
                // root is likewise left to the caller, before and after Walk.
                writeItem(d.items[item++]);
            }
            endElement();
        }
        endElement();
    }
}

void BM_XMLWriterCompact(benchmark::State& state)
{
    using Qor::Core::XMLWriter;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        XMLWriter w(Qor::Core::XMLFormatter::CreateCompact());
        // EndTag takes no name, so the writer itself tracks what is open, and calls have to come
        // in document order. C++17 evaluates the operands of << from left to right, which keeps
        // that order within one chain.
        out << w.StartDocA("1.0", "UTF-8", false, true) << w.StartTag("Doc", XMLWriter::sEMPTY_MAP);
        const auto start = [&](const char* name, const Element& e) {
            out << w.StartTag(name, XMLWriter::sEMPTY_MAP) << w.Attribute("id", e.id) << w.Attribute("kind", e.kind);
        };
        Walk([&](const Element& e) { start("Group", e); }, [&](const Element& e) { start("Section", e); },
             [&](const Element& e) {
                 start("Item", e);
                 out << w.Text(e.text) << w.EndTag();
             },
             [&] { out << w.EndTag(); });
        out << w.EndDoc();
        // The stream started empty, so its write position is the document's length.
        bytes = static_cast<std::size_t>(out.tellp());
        benchmark::DoNotOptimize(bytes);
    }
    // Each pass writes the same document, so the last pass's size times the number of passes is
    // the total output.
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
    // Shown beside the timing so that the writers' document sizes can be compared.
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_XMLWriterCompact)->Unit(benchmark::kMillisecond);

// Output callback for libxml2: returning the full length tells it that everything was taken, while
// a negative value would mean failure. The context is the stream given to xmlOutputBufferCreateIO.
int WriteToStream(void* context, const char* data, int length)
{
    static_cast<std::ostringstream*>(context)->write(data, length);
    return length;
}

// xmlChar is an unsigned char, so only the pointer type changes. Nothing is copied: the text must
// outlive the call that receives the pointer.
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
const xmlChar* X(const std::string& text) { return X(text.c_str()); }

void BM_LibXml2TextWriter(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        // There is no close callback because the stream is a local that cleans up after itself.
        xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(&WriteToStream, nullptr, &out, nullptr);
        // The writer takes over the buffer, so the buffer must not be closed separately.
        xmlTextWriterPtr w = xmlNewTextWriter(buffer);
        xmlTextWriterStartDocument(w, "1.0", "UTF-8", nullptr);
        xmlTextWriterStartElement(w, X("Doc"));
        const auto start = [&](const char* name, const Element& e) {
            xmlTextWriterStartElement(w, X(name));
            xmlTextWriterWriteAttribute(w, X("id"), X(e.id));
            xmlTextWriterWriteAttribute(w, X("kind"), X(e.kind));
        };
        Walk([&](const Element& e) { start("Group", e); }, [&](const Element& e) { start("Section", e); },
             [&](const Element& e) {
                 start("Item", e);
                 xmlTextWriterWriteString(w, X(e.text));
                 xmlTextWriterEndElement(w);
             },
             [&] { xmlTextWriterEndElement(w); });
        // Walk leaves Doc open; ending the document closes whatever elements are still open.
        xmlTextWriterEndDocument(w);
        xmlFreeTextWriter(w); // flushes and frees the output buffer
        // Read only after the writer is freed, because until then part of the text may still sit
        // in its buffer and be missing from the count.
        bytes = static_cast<std::size_t>(out.tellp());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LibXml2TextWriter)->Unit(benchmark::kMillisecond);

// Unlike the two streaming writers, this builds the whole tree in memory before writing, and both
// steps are timed.
void BM_PugiXmlBuildAndSave(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::ostringstream out;
        pugi::xml_document doc;
        // Added by hand to carry the encoding; without a declaration node, save would write a
        // default one that lacks it.
        pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        // Stack of open elements with Doc at the bottom: groups and sections are pushed, Walk's
        // endElement pops them, and new nodes go under the top. Items have no children and get no
        // endElement call, so they are not pushed.
        std::vector<pugi::xml_node> open{doc.append_child("Doc")};
        const auto start = [&](const char* name, const Element& e) {
            pugi::xml_node node = open.back().append_child(name);
            node.append_attribute("id") = e.id.c_str();
            node.append_attribute("kind") = e.kind.c_str();
            return node;
        };
        Walk([&](const Element& e) { open.push_back(start("Group", e)); },
             [&](const Element& e) { open.push_back(start("Section", e)); },
             [&](const Element& e) { start("Item", e).text().set(e.text.c_str()); }, [&] { open.pop_back(); });
        // Raw format writes no indentation or line breaks, like the compact writer.
        doc.save(out, "", pugi::format_raw);
        bytes = static_cast<std::size_t>(out.tellp());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PugiXmlBuildAndSave)->Unit(benchmark::kMillisecond);

// 1 MiB of text, a special character about every eight bytes.
std::string EscapeInput()
{
    const std::string pattern = "Item 1: x < y && y > z, 'single' and \"double\" quotes; ";
    std::string text;
    // Whole copies of the 54-character pattern are added until the limit is reached: 19419 copies,
    // 1048626 bytes, so the text never ends inside a pattern.
    while (text.size() < (1u << 20)) {
        text += pattern;
    }
    return text;
}

void BM_XMLEscape(benchmark::State& state)
{
    // Made before the loop, so building the input is not timed.
    const std::string text = EscapeInput();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qor::Core::XMLEscape(text));
    }
    // Throughput is counted in input bytes, not in the longer escaped output.
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_XMLEscape)->Unit(benchmark::kMicrosecond);

void BM_XMLTranscodeFilter(benchmark::State& state)
{
    const std::string text = EscapeInput();
    char buffer[4096];
    for (auto _ : state) {
        std::istringstream source(text);
        boost::iostreams::filtering_istream in;
        // The filter goes in before the source: pushing the source completes the chain, and reads
        // then pull its text through the filter. The source is declared first so that it outlives
        // the chain.
        in.push(Qor::Core::XMLTranscodeFilter<std::string>());
        in.push(source);
        std::size_t total = 0;
        // A short last block makes read fail but still leaves its count in gcount, hence the
        // second test. With 10000 characters the reads give 4096, 4096 and 1808; the next gives 0
        // and ends the loop.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            total += static_cast<std::size_t>(in.gcount());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
}
BENCHMARK(BM_XMLTranscodeFilter)->Unit(benchmark::kMicrosecond);

} // namespace
