// TEST_ioXML.cpp - the I/O suite's sub-suite "XML Tests": the writer's two layouts and re-indented markup.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_io.h"

#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Infrastructure/QorCore/XMLFormatter.h"
#include "Infrastructure/QorCore/XMLWriter.h"

#include <ostream>
#include <sstream>

using Qor::Core::XMLAttributeMap;
using Qor::Core::XMLAttributeValue;
using Qor::Core::XMLFormatter;
using Qor::Core::XMLWriter;

// Checks the XML writer against two hand-written layouts of one document, one indented and one
// compact. Setup builds both texts and must run before either test, as both compare against them.
// TestWriter produces each layout call by call, and TestParser turns the compact text into the
// indented one through Markup.
TEST_io::XMLTests::XMLTests() : TestSuite("XML Tests")
{
    typedef Qor::Core::TestMethod<XMLTests> Method;
    // The suite hands its methods a pointer to itself that deletes nothing; an owning one would
    // make the suite's own tests hold it and destroy it a second time.
    const boost::shared_ptr<XMLTests> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Qor::Core::Test>(new Method("Test XMLWriter", &XMLTests::TestWriter, self)));
    AddTest(boost::shared_ptr<Qor::Core::Test>(new Method("Test XMLParser", &XMLTests::TestParser, self)));
}

TEST_io::XMLTests::~XMLTests() = default;

void TEST_io::XMLTests::Setup()
{
    std::ostringstream os;
    // The indented layout also differs inside the markup: the comment text is padded with blanks,
    // and a tag with attributes has a blank before its closing bracket, while AnEmptyTag has none.
    os << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << std::endl
       << "<Test>" << std::endl
       << "  <!-- A comment -->" << std::endl
       << "  <AnEmptyTag/>" << std::endl
       << "  <EmptyTagWithAttribute name=\"value\" />" << std::endl
       << "  <TagWithAttributes name1=\"value1\" name2=\"value2\" >" << std::endl
       << "    1 &lt; 2" << std::endl
       << "    <![CDATA[<CDATA Test>Entity usage: &amp;</CDATA Test>]]>" << std::endl
       << "  </TagWithAttributes>" << std::endl
       << "  content" << std::endl
       << "</Test>" << std::endl;
    m_sFormattedXML = os.str();
    // Emptying the stream keeps the indented text out of the compact one.
    os.str("");
    os << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
       << "<Test>"
       << "<!--A comment-->"
       << "<AnEmptyTag/>"
       << "<EmptyTagWithAttribute name=\"value\"/>"
       << "<TagWithAttributes name1=\"value1\" name2=\"value2\">"
       << "1 &lt; 2"
       << "<![CDATA[<CDATA Test>Entity usage: &amp;</CDATA Test>]]>"
       << "</TagWithAttributes>"
       << "content"
       << "</Test>";
    m_sCompactXML = os.str();
}

void TEST_io::XMLTests::TestWriter()
{
    std::ostringstream osXML;
    // A null formatter selects the indented layout, which the comparison below expects.
    XMLWriter writer{boost::shared_ptr<XMLFormatter>()};
    XMLAttributeMap<std::string> attributes1;
    attributes1["name"] = XMLAttributeValue<std::string>("value");
    XMLAttributeMap<std::string> attributes2;
    attributes2["name1"] = XMLAttributeValue<std::string>("value1");
    attributes2["name2"] = XMLAttributeValue<std::string>("value2");

    // The order of the calls is the order of the document. EndTag closes TagWithAttributes, so
    // "content" lands directly in Test, which EndAllTags then closes. Text receives a raw "1 < 2"
    // and must escape it to "1 &lt; 2", while the CDATA section must keep its "&amp;" and its
    // angle brackets as they are.
    osXML << writer.StartDocA("1.0", "UTF-8", false, true)
          << writer.StartTag("Test", XMLWriter::sEMPTY_MAP)
          << writer.Comment("A comment", false)
          << writer.Tag("AnEmptyTag", "")
          << writer.Tag("EmptyTagWithAttribute", attributes1, "")
          << writer.StartTag("TagWithAttributes", attributes2)
          << writer.Text("1 < 2")
          << writer.CDATASection("<CDATA Test>Entity usage: &amp;</CDATA Test>", false)
          << writer.EndTag()
          << writer.Text("content")
          << writer.EndAllTags()
          << writer.EndDoc();
    TEST_CHECK( osXML.str() == m_sFormattedXML );

    XMLWriter compactWriter(XMLFormatter::CreateCompact());
    // The compact pass takes its text and CDATA from streams, so the two passes together cover
    // both the string and the stream forms of these calls.
    std::istringstream isText("1 < 2");
    std::istringstream isCDATA("<CDATA Test>Entity usage: &amp;</CDATA Test>");
    osXML.str("");
    // The attributes set again on the pending start tag keep their places and values.
    osXML << compactWriter.StartDocA("1.0", "UTF-8", false, true)
          << compactWriter.StartTag("Test", XMLWriter::sEMPTY_MAP)
          << compactWriter.Comment("A comment", false)
          << compactWriter.Tag("AnEmptyTag", "")
          << compactWriter.Tag("EmptyTagWithAttribute", attributes1, "")
          << compactWriter.StartTag("TagWithAttributes", attributes2)
          << compactWriter.Attribute("name1", "value1")
          << compactWriter.Attribute("name2", "value2")
          << compactWriter.Text(isText)
          << compactWriter.CDATASection(isCDATA, false)
          << compactWriter.EndTag()
          << compactWriter.Text("content")
          << compactWriter.EndAllTags()
          << compactWriter.EndDoc();
    TEST_CHECK( osXML.str() == m_sCompactXML );
}

void TEST_io::XMLTests::TestParser()
{
    // Each round has a new writer and a new stream, so no open tag or indentation carries over;
    // the first round that differs ends the test.
    for (int i = 0; i < 50; ++i) {
        XMLWriter writer{boost::shared_ptr<XMLFormatter>()};
        std::ostringstream osXML;
        osXML << writer.Markup(m_sCompactXML);
        TEST_CHECK( osXML.str() == m_sFormattedXML );
    }
}
