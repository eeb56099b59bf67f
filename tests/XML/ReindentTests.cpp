// ReindentTests.cpp - markup re-indented by the pretty-printing formatter, and markup it writes as given.
#include "ParseTestSupport.h"
#include "ReadBack.h"
#include "XMLTestSupport.h"

#include <gtest/gtest.h>

using Qor::Core::XMLFormatter;
using Qor::Core::XMLWriter;
using XMLTest::PrettyOutput;

namespace {

// Passes markup strings through a writer's Markup manipulator over the pretty-printing formatter
// and compares the result byte for byte. Two outcomes are pinned: markup that can be laid out
// afresh comes out with two-space indents, and other markup comes out exactly as given, leaving
// the surrounding layout alone. Reindented makes a new writer and stream for each call, so no
// layout state passes from one case to the next. Tests about such state keep one PrettyOutput over
// several insertions instead, and Nested supplies the deep inputs.
std::string Reindented(const std::string& markup)
{
    PrettyOutput p;
    p.out << p.writer.Markup(markup);
    return p.out.str();
}

// Puts all start tags before all end tags, so Nested(2) is "<e><e></e></e>", seven characters for
// each level. A depth of zero gives an empty string.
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
    // One writer takes both insertions, because the second comparison is about the layout state
    // the first one leaves behind.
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
    // Text loses its outer blanks, a comment gains one blank on either side, and CDATA content is
    // untouched. An element with attributes gets a blank before "/>" and one without does not. The
    // mismatched "<a></b>" is laid out too, so end tag names are not compared here, and the
    // document type declaration is dropped.
    const std::vector<Case> cases = {
        {"<a></a>", "<a></a>\n"},
        {"<a/>", "<a/>\n"},
        {"<a></b>", "<a></b>\n"},
        {"<a>  x &lt; y  </a>", "<a>x &lt; y</a>\n"},
        {"<a><b>t</b>\n  <c/></a>", "<a>\n  <b>t</b>\n  <c/>\n</a>\n"},
        {"<a><!-- x --></a>", "<a>\n  <!--  x  -->\n</a>\n"},
        {"<a><![CDATA[ <x> ]]></a>", "<a>\n  <![CDATA[ <x> ]]>\n</a>\n"},
        {"<a x='1' y=''/>", "<a x=\"1\" y=\"\" />\n"},
        {"<!DOCTYPE a SYSTEM 'a.dtd'><a>t &lt;</a>", "<a>t &lt;</a>\n"},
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
    // References pass through unresolved and are not escaped again: "x&amp;y" does not become
    // "x&amp;amp;y". Literal characters in a value are escaped, which is why the apostrophe in
    // "it's" turns into a reference once the quotes are double.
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
    // The blanks between target and data shrink to one while those inside the data stay, so "p
    // data  here" becomes "p data  here". With no data the single blank is still written, as "<?q
    // ?>" shows.
    EXPECT_EQ("<?xml-stylesheet type='t'?>\n"
              "<r>text\n"
              "  <?p data  here?>\n"
              "</r>\n"
              "<?q ?>\n",
              Reindented("<?xml-stylesheet type='t'?><r>text<?p  data  here?></r><?q?>"));
}

TEST(XMLReindent, MarkupThatIsNoDocumentIsWrittenAsGivenWithTheLayoutAsItWas)
{
    // In turn: a second root element, text after the root, an element left open, and a raw "<" in
    // an attribute value.
    for (const std::string markup : {"<b>x</b><c/>", "<b>x</b>y", "<!-- c --><b>", "<b x='<'/>"}) {
        PrettyOutput p;
        // The markup sits inside an open element and is followed by text, so any change to the
        // formatter's indent or line state would show up in "t" or in the end tag.
        p.out << p.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << p.writer.Markup(markup) << p.writer.Text("t")
              << p.writer.EndTag();
        EXPECT_EQ("<a>" + markup + "t</a>\n", p.out.str()) << markup;
    }
}

TEST(XMLReindent, DeclarationInMarkupIndentsFromColumnZeroAgain)
{
    PrettyOutput p;
    // Two elements are open when the declaration arrives, so "z" would normally be indented by
    // four blanks. It lands in column zero, and so do the end tags of "y" and "x", which were
    // opened before the reset.
    p.out << p.writer.StartTag("x", XMLWriter::sEMPTY_MAP) << p.writer.StartTag("y", XMLWriter::sEMPTY_MAP)
          << p.writer.Markup("<?xml version='1.0'?><m><n/></m>") << p.writer.Tag("z", "t") << p.writer.EndAllTags();
    EXPECT_EQ("<x>\n"
              "  <y><?xml version=\"1.0\"?>\n"
              "<m>\n"
              "  <n/>\n"
              "</m>\n"
              "<z>t</z>\n"
              "</y>\n"
              "</x>\n",
              p.out.str());
}

TEST(XMLReindent, DeclarationWithoutEncodingIsWrittenWithoutOne)
{
    struct Case {
        std::string markup;
        std::string pretty;
    };
    // An encoding appears in the output only if the markup named one. A standalone value of "no"
    // is left out, which loses nothing because XML assumes it by default.
    const std::vector<Case> cases = {
        {"<?xml version='1.0'?><a/>", "<?xml version=\"1.0\"?>\n<a/>\n"},
        {"<?xml version=\"1.0\" standalone='yes'?><a/>", "<?xml version=\"1.0\" standalone=\"yes\"?>\n<a/>\n"},
        {"<?xml version='1.0' standalone='no' ?><a/>", "<?xml version=\"1.0\"?>\n<a/>\n"},
        {"<?xml version='1.0' encoding='UTF-8'?><a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>\n"},
    };
    for (const Case& item : cases) {
        const std::string written = Reindented(item.markup);
        EXPECT_EQ(item.pretty, written) << item.markup;
        // Two independent parsers read the result back, so the expected strings are also shown to
        // be well-formed XML.
        EXPECT_TRUE(XMLTest::ReadWithLibXml2(written).document) << written;
        EXPECT_TRUE(XMLTest::ReadWithProjectParser(written).document) << written;
    }

    // A declaration the caller writes keeps the encoding it is given, even an empty one.
    PrettyOutput pretty;
    XMLTest::CompactOutput compact;
    pretty.out << pretty.writer.StartDocA("1.0", "", false, false);
    compact.out << compact.writer.StartDocA("1.0", "", false, false);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"\"?>\n", pretty.out.str());
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"\"?>", compact.out.str());
}

TEST(XMLReindent, MarkupThatReindentingWouldBreakOrNoDocumentMayBeIsWrittenAsGiven)
{
    // Several numbers aim at overflow: 1114112 is 0x110000, one past the last code point, and
    // 0x10000000000000041 is 2 to the 64th plus 0x41, which would pass for "A" if the value
    // wrapped in 64 bits. The string with the NUL is given its length of 10, since a plain literal
    // would end at "<r>x".
    const std::vector<std::string> cases = {
        // An internal subset, whose declarations the re-indented text would lose.
        "<!DOCTYPE r [<!ENTITY e 'v'>]><r>&e;</r>",
        "<!DOCTYPE r [<!ATTLIST r x CDATA 'd'>]><r/>",
        "<!DOCTYPE r [<!ELEMENT r ANY><?p d?>]><r>t</r>",
        "<!DOCTYPE r []><r/>",
        // An entity that only the dropped document type declaration can declare.
        "<!DOCTYPE r SYSTEM 'r.dtd'><r>&nbsp;</r>",
        "<!DOCTYPE r PUBLIC 'p' 'r.dtd'><r v='&e;'/>",
        // A repeated attribute.
        "<r x='1' x='2'/>",
        "<r x='1' y='' x='1'></r>",
        "<r><s a='' a=''/></r>",
        // Character references to characters XML forbids.
        "<r>&#0;</r>",
        "<r>&#x0;</r>",
        "<r>&#8;</r>",
        "<r>&#x1F;</r>",
        "<r>&#xD800;</r>",
        "<r>&#xDFFF;</r>",
        "<r>&#xFFFE;</r>",
        "<r>&#xFFFF;</r>",
        "<r>&#x110000;</r>",
        "<r>&#1114112;</r>",
        "<r>&#99999999999999999999999;</r>",
        "<r>&#x10000000000000041;</r>",
        "<r v='a&#0;'/>",
        // Control characters other than tab, line feed and carriage return.
        std::string("<r>x\0y</r>", 10),
        "<r>\x01</r>",
        "<r>a\x0B</r>",
        "<r v='\x1F'/>",
    };
    for (const std::string& markup : cases) {
        PrettyOutput p;
        p.out << p.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << p.writer.Markup(markup) << p.writer.Text("t")
              << p.writer.EndTag();
        EXPECT_EQ("<a>" + markup + "t</a>\n", p.out.str()) << markup;

        // The same markup goes straight to the formatter as a stream, a second entry point that
        // has to give the text back unchanged as well.
        std::istringstream stream(markup);
        std::ostringstream out;
        XMLFormatter::CreatePrettyPrint()->FormatMarkup(out, stream);
        EXPECT_EQ(markup, out.str()) << markup;
    }
}

TEST(XMLReindent, ReferencesToAllowedCharactersAreReindented)
{
    struct Case {
        std::string markup;
        std::string pretty;
    };
    // These are the nearest allowed neighbours of the forbidden ranges: D7FF and E000 enclose the
    // surrogates, FFFD and 10000 enclose FFFE and FFFF, and 10FFFF (1114111) is the highest code
    // point. Leading zeros in a reference are kept.
    const std::vector<Case> cases = {
        {"<r>&#9;&#xA;&#xD;&#x20;</r>", "<r>&#9;&#xA;&#xD;&#x20;</r>\n"},
        {"<r>&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;</r>", "<r>&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;</r>\n"},
        {"<r v='&#0000065;&#1114111;'/>", "<r v=\"&#0000065;&#1114111;\" />\n"},
        {"<r>x\ty</r>", "<r>x\ty</r>\n"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(item.pretty, Reindented(item.markup)) << item.markup;
    }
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
    // Inserting an empty stream buffer with operator<< sets failbit on the output stream, so the
    // state is checked after the empty markup.
    EXPECT_TRUE(out.good());
}

TEST(XMLReindent, NestingDeeperThan100ElementsIsWrittenAsGiven)
{
    std::string deep;
    std::string deepest;
    // Both depths run inside RunOnSmallStack, so the stack needed for nested elements is tested
    // along with the limit. The results go to outer strings and are compared afterwards.
    ASSERT_TRUE(XMLTest::RunOnSmallStack([&] {
        deep = Reindented(Nested(100));
        deepest = Reindented(Nested(101));
    }));
    // Ten characters cover the first two lines: "<e>" and its line feed are four, and the indented
    // second line is six. That is enough to tell re-indented text from the original.
    EXPECT_EQ("<e>\n  <e>\n", deep.substr(0, 10));
    EXPECT_EQ(Nested(101), deepest);
}

TEST(XMLReindent, TextManyTimesLongerThanTheMarkupComesOutWhole)
{
    // Indentation grows the text far beyond the room reserved from the markup's size. The
    // innermost end tag would pass column 80, so it takes a line of its own.
    std::string expected;
    // Level 99 is indented by 198 blanks, so its start tag already ends past column 80.
    for (int depth = 0; depth < 100; ++depth) {
        expected += std::string(2 * depth, ' ') + "<e>\n";
    }
    for (int depth = 99; depth >= 0; --depth) {
        expected += std::string(2 * depth, ' ') + "</e>\n";
    }
    std::string reindented;
    ASSERT_TRUE(XMLTest::RunOnSmallStack([&] { reindented = Reindented(Nested(100)); }));
    // The expected text has 20700 characters against 700 of markup, so this confirms that the
    // output really outgrows its input before the contents are compared.
    ASSERT_GT(reindented.size(), 10 * Nested(100).size());
    EXPECT_EQ(expected, reindented);
}
