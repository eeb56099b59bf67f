// WriterTests.cpp - the XML writer's manipulators, shown through the compact formatter.
#include "XMLTestSupport.h"

#include <gtest/gtest.h>

using Qor::Core::XMLAttributeMap;
using Qor::Core::XMLAttributeValue;
using Qor::Core::XMLFormatter;
using Qor::Core::XMLWriter;
using XMLTest::CompactOutput;

namespace {

// Inserts the writer's manipulators into string streams and compares the exact text, mostly
// through the compact formatter, which adds no layout of its own. Many tests turn on one rule: a
// start tag stays pending until content or an end tag arrives, and until then attributes can still
// join it. Others pin escaping, attribute order, and how far manipulators and copied writers are
// independent of each other. This helper builds an attribute map in the order of its list.
XMLAttributeMap<std::string> Attributes(std::initializer_list<std::pair<const char*, const char*>> items)
{
    XMLAttributeMap<std::string> map;
    for (const auto& item : items) {
        map[item.first] = XMLAttributeValue<std::string>(item.second);
    }
    return map;
}

} // namespace

TEST(XMLWriter, ElementWithNothingInsideGetsStartAndEndTag)
{
    CompactOutput c;
    // An end tag straight after the start tag still gives the long form, unlike Tag with empty
    // text, which gives "<a/>".
    c.out << c.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << c.writer.EndTag();
    EXPECT_EQ("<a></a>", c.out.str());
}

TEST(XMLWriter, TagWithEmptyTextIsEmptyElement)
{
    CompactOutput c;
    c.out << c.writer.Tag("a", "");
    EXPECT_EQ("<a/>", c.out.str());
}

TEST(XMLWriter, AttributeReachesOnlyThePendingStartTag)
{
    CompactOutput c;
    // The text forces the pending start tag out with "b" in it. When "c" arrives there is no start
    // tag left to change, so it disappears without a trace in the output.
    c.out << c.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << c.writer.Attribute("b", "1") << c.writer.Text("x")
          << c.writer.Attribute("c", "2") << c.writer.EndTag();
    EXPECT_EQ("<a b=\"1\">x</a>", c.out.str());
}

TEST(XMLWriter, AttributeOfExistingNameReplacesValueInPlace)
{
    CompactOutput c;
    // "x" keeps its first position although its value changes from 1 to 3, while the unknown "z"
    // goes to the end.
    c.out << c.writer.StartTag("a", Attributes({{"x", "1"}, {"y", "2"}})) << c.writer.Attribute("x", "3")
          << c.writer.Attribute("z", 4) << c.writer.EndTag();
    EXPECT_EQ("<a x=\"3\" y=\"2\" z=\"4\"></a>", c.out.str());
}

TEST(XMLAttributeMap, ValuesStayInPlaceWhileNamesAreAdded)
{
    XMLAttributeMap<std::string> map;
    // This reference is held across a hundred insertions, so it stays valid only if adding names
    // never moves existing values. Storage that relocated its entries would leave it dangling.
    XMLAttributeValue<std::string>& first = map["first"];
    first.AppendText("1", false);
    for (int i = 0; i < 100; ++i) {
        map["n" + std::to_string(i)].AppendText(std::to_string(i), false);
    }
    EXPECT_EQ(&first, &map["first"]);
    EXPECT_EQ("1", first.GetText());
    EXPECT_EQ(101u, map.size());
    EXPECT_EQ("first", map.begin()->first);
}

TEST(XMLAttributeMap, AssigningOneEntryToANewOneCopiesTheValue)
{
    XMLAttributeMap<std::string> map;
    map["b"] = XMLAttributeValue<std::string>("b&");
    // A single statement adds "a" and reads "b", so it relies on the same stability of entries.
    // The ampersand is escaped when "b" is built and not again by either copy.
    map["a"] = map["b"];
    map["c"] = map["a"];
    CompactOutput c;
    c.out << c.writer.Tag("e", map, "");
    EXPECT_EQ("<e b=\"b&amp;\" a=\"b&amp;\" c=\"b&amp;\"/>", c.out.str());
}

TEST(XMLWriter, AttributeWithNoOpenElementIsDropped)
{
    CompactOutput c;
    c.out << c.writer.Attribute("b", "1") << c.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << c.writer.EndTag();
    EXPECT_EQ("<a></a>", c.out.str());
}

TEST(XMLWriter, ValuesAreEscapedExactlyOnce)
{
    struct Case {
        const char* raw;
        const char* written;
    };
    // Raw values are plain text even when they look like markup, so "&amp;" becomes "&amp;amp;".
    const Case cases[] = {{"a<b", "a&lt;b"}, {"&amp;", "&amp;amp;"}, {"'\"", "&apos;&quot;"}};
    for (const Case& item : cases) {
        CompactOutput c;
        // The same raw value takes four routes: an attribute from a C string, an attribute from a
        // std::string, the text of Tag, and Text.
        c.out << c.writer.StartTag("e", XMLWriter::sEMPTY_MAP) << c.writer.Attribute("v", item.raw)
              << c.writer.Attribute("s", std::string(item.raw)) << c.writer.Tag("t", item.raw)
              << c.writer.Text(item.raw) << c.writer.EndTag();
        EXPECT_EQ(std::string("<e v=\"") + item.written + "\" s=\"" + item.written + "\"><t>" + item.written + "</t>" +
                      item.written + "</e>",
                  c.out.str());
    }
}

TEST(XMLWriter, AttributeValueObjectIsWrittenAsItHolds)
{
    XMLAttributeValue<std::string> value;
    // The second argument of AppendText decides on escaping: with false the text is stored as it
    // stands, with true "<" becomes "&lt;". Each append stays a piece of its own, and the entity
    // reference is marked as one.
    value.AppendText("a&lt;b", false);
    value.AppendEntityReference("&amp;");
    value.AppendText("<", true);
    EXPECT_EQ("a&lt;b&amp;&lt;", value.GetText());
    ASSERT_EQ(3u, value.GetPieces().size());
    EXPECT_TRUE(value.GetPieces()[1].entityReference);

    CompactOutput c;
    // Passing the value object must not escape its content again, or the stored "&lt;" would come
    // out as "&amp;lt;".
    c.out << c.writer.StartTag("e", XMLWriter::sEMPTY_MAP) << c.writer.Attribute("v", value) << c.writer.EndTag();
    EXPECT_EQ("<e v=\"a&lt;b&amp;&lt;\"></e>", c.out.str());
}

TEST(XMLWriter, ValuesOfOtherTypesAreConvertedWithLexicalCast)
{
    CompactOutput c;
    // The cast writes a double with 17 significant digits, enough to restore the same value, so
    // the inexact binary form of 0.1 becomes visible.
    c.out << c.writer.Tag("d", XMLWriter::sEMPTY_MAP, 0.1) << c.writer.Tag("i", XMLWriter::sEMPTY_MAP, -42)
          << c.writer.StartTag("e", XMLWriter::sEMPTY_MAP) << c.writer.Attribute("n", 7u) << c.writer.EndTag();
    EXPECT_EQ("<d>0.10000000000000001</d><i>-42</i><e n=\"7\"></e>", c.out.str());
}

TEST(XMLWriter, EntityReferenceGetsAmpersandAndSemicolonOnlyWhenMissing)
{
    CompactOutput c;
    c.out << c.writer.EntityReference("amp") << c.writer.EntityReference("&amp;");
    EXPECT_EQ("&amp;&amp;", c.out.str());
}

TEST(XMLWriter, StartDocClosesOpenElementsWhenAsked)
{
    CompactOutput closing;
    // With true as its last argument, StartDocA ends "b" and then "a" before the declaration,
    // leaving EndDoc nothing to close.
    closing.out << closing.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << closing.writer.StartTag("b", XMLWriter::sEMPTY_MAP)
                << closing.writer.StartDocA("1.0", "UTF-8", false, true) << closing.writer.EndDoc();
    EXPECT_EQ("<a><b></b></a><?xml version=\"1.0\" encoding=\"UTF-8\"?>", closing.out.str());

    CompactOutput keeping;
    // With false the element stays open, and the declaration even overtakes the pending start tag.
    // "<a>" is written when the text arrives, and EndDoc closes it.
    keeping.out << keeping.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << keeping.writer.StartDocA("1.1", "ASCII", true, false)
                << keeping.writer.Text("x") << keeping.writer.EndDoc();
    EXPECT_EQ("<?xml version=\"1.1\" encoding=\"ASCII\" standalone=\"yes\"?><a>x</a>", keeping.out.str());
}

TEST(XMLWriter, ClosingWithNothingOpenWritesNothing)
{
    CompactOutput c;
    c.out << c.writer.EndDoc() << c.writer.EndAllTags() << c.writer.EndTag();
    EXPECT_EQ("", c.out.str());
}

TEST(XMLWriter, CommentsCDATAMarkupAndNamesAreWrittenAsGiven)
{
    CompactOutput c;
    // None of these calls escapes or rejects anything, control characters and an impossible
    // element name included. Callers have to supply valid content and names themselves.
    c.out << c.writer.Comment("a<b&c\x01", false) << c.writer.CDATASection("<x>&amp;\x02", false)
          << c.writer.Markup("<m a='1'>&lt;\x03</m>") << c.writer.Tag("odd key<&", "v");
    EXPECT_EQ("<!--a<b&c\x01--><![CDATA[<x>&amp;\x02]]><m a='1'>&lt;\x03</m><odd key<&>v</odd key<&>", c.out.str());
}

TEST(XMLWriter, StyleSheetLeavesPendingStartTagPending)
{
    CompactOutput c;
    // The style sheet instruction is written ahead of the pending start tag without completing it,
    // so the later attribute still gets in.
    c.out << c.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << c.writer.StyleSheet("s.xsl", "text/xsl")
          << c.writer.Attribute("late", "1") << c.writer.EndTag();
    EXPECT_EQ("<?xml-stylesheet type=\"text/xsl\"\nhref=\"s.xsl\"?><a late=\"1\"></a>", c.out.str());
}

TEST(XMLWriter, StreamTextIsEscapedAndStreamCDATACopied)
{
    std::istringstream text("1 < 2 & 'q' \"r\" >");
    std::istringstream cdata("<raw>&amp;</raw>");
    std::istringstream empty1;
    std::istringstream empty2;
    CompactOutput c;
    // An empty stream writes no text at all, but an empty CDATA stream still yields its opening
    // and closing marks.
    c.out << c.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << c.writer.Text(text) << c.writer.CDATASection(cdata, false)
          << c.writer.Text(empty1) << c.writer.CDATASection(empty2, true) << c.writer.EndTag();
    EXPECT_EQ("<a>1 &lt; 2 &amp; &apos;q&apos; &quot;r&quot; &gt;<![CDATA[<raw>&amp;</raw>]]><![CDATA[]]></a>", c.out.str());
    // Copying an empty stream buffer with operator<< would set failbit, so the two empty inputs
    // must be handled without doing that.
    EXPECT_TRUE(c.out.good());
}

TEST(XMLWriter, ManipulatorAppliesToWhicheverStreamItIsInsertedInto)
{
    XMLWriter writer(XMLFormatter::CreateCompact());
    const XMLWriter::Manipulator text = writer.Text("x");
    std::ostringstream first;
    std::ostringstream second;
    first << writer.StartTag("a", XMLWriter::sEMPTY_MAP);
    // The pending "<a>" goes to whichever stream receives the next item, so it appears in the
    // second stream although it was inserted into the first. The held manipulator can be applied
    // twice.
    second << text << text;
    first << writer.EndTag();
    EXPECT_EQ("</a>", first.str());
    EXPECT_EQ("<a>xx", second.str());
}

TEST(XMLWriter, CopyHasOwnOpenElementsAndResetForgetsThem)
{
    CompactOutput c;
    c.out << c.writer.StartTag("a", XMLWriter::sEMPTY_MAP);
    // The copy is taken while "<a>" is pending and carries it along. Each writer therefore writes
    // its own start tag and closes its own element.
    XMLWriter copy(c.writer);
    c.out << copy.EndTag() << c.writer.Text("x") << c.writer.EndTag();
    EXPECT_EQ("<a></a><a>x</a>", c.out.str());

    std::ostringstream afterReset;
    afterReset << c.writer.StartTag("b", XMLWriter::sEMPTY_MAP);
    // The start tag of "b" has not been written yet, so Reset discards it together with the open
    // element and the stream stays empty.
    c.writer.Reset();
    afterReset << c.writer.EndAllTags();
    EXPECT_EQ("", afterReset.str());
}

TEST(XMLAttributeMap, KeepsInsertionOrderAndFindsByExactName)
{
    XMLAttributeMap<std::string> map;
    map["b"] = "1";
    map["a"] = "2";
    map["b"].AppendText("&", true);
    ASSERT_EQ(2u, map.size());
    EXPECT_EQ("b", map.begin()->first);
    EXPECT_EQ("1&amp;", map.Find("b")->GetText());
    EXPECT_EQ(nullptr, map.Find("B"));
    // Indexing with an unknown name adds an entry with no pieces, which raises the size to 3. Find
    // returns null for an unknown name and adds nothing.
    EXPECT_TRUE(map["c"].GetPieces().empty());
    EXPECT_EQ(3u, map.size());
    EXPECT_TRUE(XMLWriter::sEMPTY_MAP.empty());
}

TEST(XMLWriter, ClosedElementLeavesNothingToTheNext)
{
    CompactOutput c;
    // The first element's attribute must not turn up in "b", and the third end tag has nothing to
    // close.
    c.out << c.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << c.writer.Attribute("x", "1") << c.writer.EndTag()
          << c.writer.StartTag("b", XMLWriter::sEMPTY_MAP) << c.writer.EndTag() << c.writer.EndTag();
    EXPECT_EQ("<a x=\"1\"></a><b></b>", c.out.str());
}

TEST(XMLWriter, HeldManipulatorsKeepTheirOwnArgumentsWhileMoreAreMade)
{
    CompactOutput c;
    XMLAttributeMap<std::string> attributes;
    attributes["k"] = "v";
    // These three are made but not inserted yet, so the writer has no open element when the loop
    // below starts using it.
    const XMLWriter::Manipulator start = c.writer.StartTag("held", attributes);
    const XMLWriter::Manipulator text = c.writer.Text("first");
    const XMLWriter::Manipulator attribute = c.writer.Attribute("a", "1");
    std::ostringstream other;
    // More manipulators of each kind than the writer keeps, each applied and dropped at once.
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        other << c.writer.StartTag("e" + n, XMLWriter::sEMPTY_MAP) << c.writer.Attribute("x", n)
              << c.writer.Attribute("y", n) << c.writer.Text("t" + n) << c.writer.EndTag();
    }
    EXPECT_EQ("<e0 x=\"0\" y=\"0\">t0</e0><e1 x=\"1\" y=\"1\">t1</e1><e2 x=\"2\" y=\"2\">t2</e2>"
              "<e3 x=\"3\" y=\"3\">t3</e3><e4 x=\"4\" y=\"4\">t4</e4><e5 x=\"5\" y=\"5\">t5</e5>",
              other.str());
    // The attribute joins the pending tag, not the map held by "start". The second use of "start"
    // therefore writes "k" without "a".
    c.out << start << attribute << text << c.writer.EndTag() << start << text << text << c.writer.EndTag();
    EXPECT_EQ("<held k=\"v\" a=\"1\">first</held><held k=\"v\">firstfirst</held>", c.out.str());
}

TEST(XMLWriter, CopiesOfAWriterMakeTheirOwnManipulators)
{
    CompactOutput c;
    XMLWriter copy(c.writer);
    std::ostringstream copied;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        // The two are made in one order and inserted in the other, so writers sharing storage for
        // their manipulators would mix up the texts.
        const XMLWriter::Manipulator mine = c.writer.Text("a" + n);
        const XMLWriter::Manipulator theirs = copy.Text("b" + n);
        copied << copy.StartTag("c", XMLWriter::sEMPTY_MAP) << theirs << copy.EndTag();
        c.out << c.writer.StartTag("w", XMLWriter::sEMPTY_MAP) << mine << c.writer.EndTag();
    }
    EXPECT_EQ("<w>a0</w><w>a1</w><w>a2</w>", c.out.str());
    EXPECT_EQ("<c>b0</c><c>b1</c><c>b2</c>", copied.str());
}
