// ReindentTests.cpp - markup re-indented by the pretty-printing formatter, and markup it writes as given.
#include "ParseTestSupport.h"
#include "XMLTestSupport.h"

#include <gtest/gtest.h>

using Qor::Core::XMLFormatter;
using Qor::Core::XMLWriter;
using XMLTest::PrettyOutput;

namespace {

std::string Reindented(const std::string& markup)
{
    PrettyOutput p;
    p.out << p.writer.Markup(markup);
    return p.out.str();
}

std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "<e>";
    }
    for (int i = 0; i < depth; ++i) {
        text += "</e>";
    }
    return text;
}

} // namespace

TEST(XMLReindent, CompactSelfTestDocumentBecomesThePrettyOne)
{
    const std::string compact = XMLTest::Golden("SelfTestCompact.xml");
    const std::string pretty = XMLTest::Golden("SelfTestPretty.xml");
    PrettyOutput p;
    p.out << p.writer.Markup(compact);
    EXPECT_EQ(pretty, p.out.str());
    // The declaration inside the markup resets the layout: the second copy looks the same.
    p.out << p.writer.Markup(compact);
    EXPECT_EQ(pretty + pretty, p.out.str());
}

TEST(XMLReindent, ItemsAreLaidOutLikeWrittenOnes)
{
    struct Case {
        std::string markup;
        std::string pretty;
    };
    const std::vector<Case> cases = {
        {"<a></a>", "<a></a>\n"},
        {"<a/>", "<a/>\n"},
        {"<a></b>", "<a></b>\n"},
        {"<a>  x &lt; y  </a>", "<a>x &lt; y</a>\n"},
        {"<a><b>t</b>\n  <c/></a>", "<a>\n  <b>t</b>\n  <c/>\n</a>\n"},
        {"<a><!-- x --></a>", "<a>\n  <!--  x  -->\n</a>\n"},
        {"<a><![CDATA[ <x> ]]></a>", "<a>\n  <![CDATA[ <x> ]]>\n</a>\n"},
        {"<a x='1' y=''/>", "<a x=\"1\" y=\"\" />\n"},
        {"<!DOCTYPE a [<!ELEMENT a ANY><?p d?>]><a>t</a>", "<a>t</a>\n"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(item.pretty, Reindented(item.markup)) << item.markup;
    }
}

TEST(XMLReindent, ReferencesInTextAndAttributesAreKeptAsTheyStand)
{
    struct Case {
        std::string markup;
        std::string pretty;
    };
    const std::vector<Case> cases = {
        {"<a>x &#65; y</a>", "<a>x &#65; y</a>\n"},
        {"<a> &e; &lt; &#x41;z </a>", "<a>&e; &lt; &#x41;z</a>\n"},
        {"<a v='x&amp;y' w=\"it's\" r='&e;&#65;&gt;'/>", "<a v=\"x&amp;y\" w=\"it&apos;s\" r=\"&e;&#65;&gt;\" />\n"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(item.pretty, Reindented(item.markup)) << item.markup;
    }
}

TEST(XMLReindent, ProcessingInstructionsAreWrittenAsGiven)
{
    EXPECT_EQ("<?xml-stylesheet type='t'?>\n"
              "<r>text\n"
              "  <?p data  here?>\n"
              "</r>\n"
              "<?q ?>\n",
              Reindented("<?xml-stylesheet type='t'?><r>text<?p  data  here?></r><?q?>"));
}

TEST(XMLReindent, MarkupThatIsNoDocumentIsWrittenAsGivenWithTheLayoutAsItWas)
{
    for (const std::string markup : {"<b>x</b><c/>", "<b>x</b>y", "<!-- c --><b>", "<b x='<'/>"}) {
        PrettyOutput p;
        p.out << p.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << p.writer.Markup(markup) << p.writer.Text("t")
              << p.writer.EndTag();
        EXPECT_EQ("<a>" + markup + "t</a>\n", p.out.str()) << markup;
    }
}

TEST(XMLReindent, DeclarationInMarkupIndentsFromColumnZeroAgain)
{
    PrettyOutput p;
    p.out << p.writer.StartTag("x", XMLWriter::sEMPTY_MAP) << p.writer.StartTag("y", XMLWriter::sEMPTY_MAP)
          << p.writer.Markup("<?xml version='1.0'?><m><n/></m>") << p.writer.Tag("z", "t") << p.writer.EndAllTags();
    EXPECT_EQ("<x>\n"
              "  <y><?xml version=\"1.0\" encoding=\"\"?>\n"
              "<m>\n"
              "  <n/>\n"
              "</m>\n"
              "<z>t</z>\n"
              "</y>\n"
              "</x>\n",
              p.out.str());
}

TEST(XMLReindent, StreamMarkupIsReindentedAndAnEmptyOneWritesNothing)
{
    std::istringstream markup("<m>&amp;<n/></m>");
    std::istringstream empty;
    const boost::shared_ptr<XMLFormatter> formatter = XMLFormatter::CreatePrettyPrint();
    std::ostringstream out;
    formatter->FormatMarkup(out, markup);
    formatter->FormatMarkup(out, empty);
    EXPECT_EQ("<m>&amp;\n  <n/>\n</m>\n", out.str());
    EXPECT_TRUE(out.good());
}

TEST(XMLReindent, NestingDeeperThan100ElementsIsWrittenAsGiven)
{
    std::string deep;
    std::string deepest;
    ASSERT_TRUE(XMLTest::RunOnSmallStack([&] {
        deep = Reindented(Nested(100));
        deepest = Reindented(Nested(101));
    }));
    EXPECT_EQ("<e>\n  <e>\n", deep.substr(0, 10));
    EXPECT_EQ(Nested(101), deepest);
}
