// SelfTestDocumentTests.cpp - the library's XML self-test document, pretty-printed and compact, byte for byte.
#include "XMLTestSupport.h"

#include <gtest/gtest.h>

using Qor::Core::XMLAttributeMap;
using Qor::Core::XMLAttributeValue;
using Qor::Core::XMLFormatter;
using Qor::Core::XMLWriter;

namespace {

// Writes one fixed document through the writer twice, pretty-printed and compact, and compares
// each result with a golden file byte for byte. Both tests take their attribute maps from this
// struct, whose entries are written in the order the constructor adds them. The compact test
// passes text and CDATA as streams and repeats two attributes, so it covers other overloads with
// the same content.
struct SelfTestAttributes {
    XMLAttributeMap<std::string> one;
    XMLAttributeMap<std::string> two;
    SelfTestAttributes()
    {
        one["name"] = XMLAttributeValue<std::string>("value");
        two["name1"] = XMLAttributeValue<std::string>("value1");
        two["name2"] = XMLAttributeValue<std::string>("value2");
    }
};

} // namespace

TEST(XMLSelfTestDocument, PrettyPrintedIsTheElevenLines)
{
    const SelfTestAttributes attributes;
    std::ostringstream out;
    // A writer given a null formatter pointer is expected to produce the pretty layout, as the
    // golden file compared below shows.
    XMLWriter writer{boost::shared_ptr<XMLFormatter>()};
    out << writer.StartDocA("1.0", "UTF-8", false, true) << writer.StartTag("Test", XMLWriter::sEMPTY_MAP)
        << writer.Comment("A comment", false) << writer.Tag("AnEmptyTag", "")
        << writer.Tag("EmptyTagWithAttribute", attributes.one, "") << writer.StartTag("TagWithAttributes", attributes.two)
        << writer.Text("1 < 2") << writer.CDATASection("<CDATA Test>Entity usage: &amp;</CDATA Test>", false)
        << writer.EndTag() << writer.Text("content") << writer.EndAllTags() << writer.EndDoc();
    const std::string expected = XMLTest::Golden("SelfTestPretty.xml");
    // The size is pinned separately, so a golden file whose line ends were converted fails here
    // with a plain number.
    EXPECT_EQ(292u, expected.size());
    EXPECT_EQ(expected, out.str());
}

TEST(XMLSelfTestDocument, CompactIsOneLine)
{
    const SelfTestAttributes attributes;
    // Named streams are needed because the manipulators read from them when they are inserted
    // below.
    std::istringstream text("1 < 2");
    std::istringstream cdata("<CDATA Test>Entity usage: &amp;</CDATA Test>");
    std::ostringstream out;
    XMLWriter writer(XMLFormatter::CreateCompact());
    // The two Attribute calls name attributes the start tag already has, with equal values. They
    // replace those values in place, so the output has no duplicates.
    out << writer.StartDocA("1.0", "UTF-8", false, true) << writer.StartTag("Test", XMLWriter::sEMPTY_MAP)
        << writer.Comment("A comment", false) << writer.Tag("AnEmptyTag", "")
        << writer.Tag("EmptyTagWithAttribute", attributes.one, "") << writer.StartTag("TagWithAttributes", attributes.two)
        << writer.Attribute("name1", "value1") << writer.Attribute("name2", "value2") << writer.Text(text)
        << writer.CDATASection(cdata, false) << writer.EndTag() << writer.Text("content") << writer.EndAllTags()
        << writer.EndDoc();
    const std::string expected = XMLTest::Golden("SelfTestCompact.xml");
    EXPECT_EQ(257u, expected.size());
    EXPECT_EQ(expected, out.str());
}
