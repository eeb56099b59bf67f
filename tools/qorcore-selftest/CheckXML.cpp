// CheckXML.cpp - self-test of the XML writer: the self-test document in both layouts, re-indented markup, and escaping.
#include "SelfTest.h"

#include "Infrastructure/QorCore/XMLFormatter.h"
#include "Infrastructure/QorCore/XMLWriter.h"

#include <sstream>

using namespace Qor::Core;

namespace {

const char* const kPretty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<Test>\n"
                            "  <!-- A comment -->\n"
                            "  <AnEmptyTag/>\n"
                            "  <EmptyTagWithAttribute name=\"value\" />\n"
                            "  <TagWithAttributes name1=\"value1\" name2=\"value2\" >\n"
                            "    1 &lt; 2\n"
                            "    <![CDATA[<CDATA Test>Entity usage: &amp;</CDATA Test>]]>\n"
                            "  </TagWithAttributes>\n"
                            "  content\n"
                            "</Test>\n";

const char* const kCompact = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Test><!--A comment--><AnEmptyTag/>"
                             "<EmptyTagWithAttribute name=\"value\"/><TagWithAttributes name1=\"value1\" name2=\"value2\">"
                             "1 &lt; 2<![CDATA[<CDATA Test>Entity usage: &amp;</CDATA Test>]]></TagWithAttributes>"
                             "content</Test>";

std::string SelfTestDocument(XMLWriter& writer)
{
    XMLAttributeMap<std::string> one;
    one["name"] = XMLAttributeValue<std::string>("value");
    XMLAttributeMap<std::string> two;
    two["name1"] = XMLAttributeValue<std::string>("value1");
    two["name2"] = XMLAttributeValue<std::string>("value2");
    std::ostringstream out;
    out << writer.StartDocA("1.0", "UTF-8", false, true) << writer.StartTag("Test", XMLWriter::sEMPTY_MAP)
        << writer.Comment("A comment", false) << writer.Tag("AnEmptyTag", "") << writer.Tag("EmptyTagWithAttribute", one, "")
        << writer.StartTag("TagWithAttributes", two) << writer.Attribute("name1", "value1") << writer.Text("1 < 2")
        << writer.CDATASection("<CDATA Test>Entity usage: &amp;</CDATA Test>", false) << writer.EndTag()
        << writer.Text("content") << writer.EndAllTags() << writer.EndDoc();
    return out.str();
}

// Whether the compact document, given as markup to a new pretty-printing writer, comes out as the
// pretty one, 50 times over.
bool ReindentsCompactDocument()
{
    bool same = true;
    for (int i = 0; i < 50 && same; ++i) {
        XMLWriter writer;
        std::ostringstream out;
        out << writer.Markup(kCompact);
        same = out.str() == kPretty;
    }
    return same;
}

} // namespace

QOR_SELFTEST_CHECK(CheckXML, "XML writer", 410)
{
    bool ok = true;
    XMLWriter pretty;
    ok &= SelfTest::Expect(out, SelfTestDocument(pretty) == kPretty, "the pretty-printed self-test document (292 bytes)");
    XMLWriter compact(XMLFormatter::CreateCompact());
    ok &= SelfTest::Expect(out, SelfTestDocument(compact) == kCompact, "the compact self-test document (257 bytes)");
    ok &= SelfTest::Expect(out, ReindentsCompactDocument(), "the compact document as markup is re-indented to the pretty one");
    ok &= SelfTest::Expect(out, XMLEscape("<>&'\"&amp;") == "&lt;&gt;&amp;&apos;&quot;&amp;amp;",
                           "XMLEscape replaces the five characters exactly once");
    return ok;
}
