// PrettyLayoutTests.cpp - the pretty-printed layout: indentation, line ends and each 80-column rule at its edge.
#include "XMLTestSupport.h"

#include <gtest/gtest.h>

using Qor::Core::XMLAttributeMap;
using Qor::Core::XMLAttributeValue;
using Qor::Core::XMLFormatter;
using Qor::Core::XMLWriter;
using XMLTest::PrettyOutput;

namespace {

std::string Chars(std::size_t count, char c) { return std::string(count, c); }

// Values pass through c_str(), so one with an embedded null character would end there.
XMLAttributeMap<std::string> Attributes(const std::vector<std::pair<std::string, std::string>>& items)
{
    XMLAttributeMap<std::string> map;
    for (const auto& item : items) {
        map[item.first] = XMLAttributeValue<std::string>(item.second.c_str());
    }
    return map;
}

} // namespace

TEST(XMLPrettyLayout, MixedContentDocument)
{
    // A tag with attributes has a blank before its closing slash and one without has none. Inner
    // is closed by its own EndTag, which leaves Root for EndAllTags.
    PrettyOutput p;
    p.out << p.writer.StartDocA("1.0", "UTF-8", false, true) << p.writer.StartTag("Root", XMLWriter::sEMPTY_MAP)
          << p.writer.Tag("Item", Attributes({{"id", "1"}}), "") << p.writer.Tag("Name", "x") << p.writer.Text("text")
          << p.writer.StartTag("Inner", XMLWriter::sEMPTY_MAP) << p.writer.Tag("Leaf", "") << p.writer.EndTag()
          << p.writer.EntityReference("amp") << p.writer.EndAllTags();
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Root>\n"
              "  <Item id=\"1\" />\n"
              "  <Name>x</Name>\n"
              "  text\n"
              "  <Inner>\n"
              "    <Leaf/>\n"
              "  </Inner>\n"
              "  &amp;\n"
              "</Root>\n",
              p.out.str());
}

TEST(XMLPrettyLayout, AttributesStayOnTheLineUpToColumn80)
{
    // The fixed characters add up to 43, including the blank written after each attribute, so
    // lengths 36, 37 and 38 give 79, 80 and 81. A line of exactly 80 is still accepted here,
    // unlike in the end tag and text rules below.
    struct Case {
        std::size_t secondLength; // first value is 30 characters
        bool wraps;
    };
    // "<e" + " " + a="..." + " " + b="..." + " ": 79, 80 and 81 characters.
    for (const Case& item : {Case{36, false}, Case{37, false}, Case{38, true}}) {
        PrettyOutput p;
        const std::string first = Chars(30, 'x');
        const std::string second = Chars(item.secondLength, 'y');
        p.out << p.writer.Tag("e", Attributes({{"a", first}, {"b", second}}), "");
        // The three blanks are the width of "<e ", which puts b directly under a.
        const std::string separator = item.wraps ? "\n   " : "";
        EXPECT_EQ("<e a=\"" + first + "\" " + separator + "b=\"" + second + "\" />\n", p.out.str()) << item.secondLength;
    }
}

TEST(XMLPrettyLayout, WrappedAttributesAlignUnderTheFirst)
{
    PrettyOutput p;
    // Wrapping is decided for the tag as a whole. With its indentation, the line would reach 77
    // columns after b and pass 80 only with c, yet b moves to a line of its own as well. The seven
    // blanks are two of indentation plus the five of "<Tag ".
    const std::string v = Chars(30, 'v');
    p.out << p.writer.StartTag("Outer", XMLWriter::sEMPTY_MAP)
          << p.writer.StartTag("Tag", Attributes({{"a", v}, {"b", v}, {"c", v}})) << p.writer.EndAllTags();
    EXPECT_EQ("<Outer>\n"
              "  <Tag a=\"" + v + "\" \n"
              "       b=\"" + v + "\" \n"
              "       c=\"" + v + "\" ></Tag>\n"
              "</Outer>\n",
              p.out.str());
}

TEST(XMLPrettyLayout, EndTagStaysOnStartTagLineBeforeColumn80)
{
    // "<e a="..." >" then "</e>": 79, 80 and 81 columns.
    for (std::size_t length : {66, 67, 68}) {
        PrettyOutput p;
        const std::string value = Chars(length, 'v');
        p.out << p.writer.StartTag("e", Attributes({{"a", value}})) << p.writer.EndTag();
        EXPECT_EQ("<e a=\"" + value + "\" >" + (length == 66 ? "" : "\n") + "</e>\n", p.out.str()) << length;
    }
}

TEST(XMLPrettyLayout, TextStaysOnStartTagLineWhenItFitsWithTheEndTag)
{
    // "<Name>" + text + "</Name>": 79, 80 and 81 columns.
    for (std::size_t length : {66, 67, 68}) {
        PrettyOutput p;
        const std::string text = Chars(length, 't');
        p.out << p.writer.Tag("Name", text);
        const std::string expected =
            length == 66 ? "<Name>" + text + "</Name>\n" : "<Name>\n  " + text + "\n</Name>\n";
        EXPECT_EQ(expected, p.out.str()) << length;
    }
}

TEST(XMLPrettyLayout, TextReachingColumn80EndsTheLine)
{
    // Text at column 0 ends at column 79, 80 or 81; an end tag without a start tag follows it
    // on the same line only when the line did not end.
    for (std::size_t length : {79, 80, 81}) {
        // The formatter is called directly because the end tag here has no start tag before it.
        // With 79 characters of text, "</x>" follows on the same line and runs to column 83, so
        // the text's own end decides the break and the tag's width does not.
        const boost::shared_ptr<XMLFormatter> formatter = XMLFormatter::CreatePrettyPrint();
        std::ostringstream out;
        const std::string text = Chars(length, 't');
        formatter->FormatText(out, text);
        formatter->FormatEndTag(out, "x");
        EXPECT_EQ(text + (length == 79 ? "" : "\n") + "</x>\n", out.str()) << length;
    }
}

TEST(XMLPrettyLayout, TextWithLineFeedsPutsEachTrimmedLineOnItsOwn)
{
    PrettyOutput p;
    // A line feed in the text rules out the one-line form, however short the text is. Blanks and
    // tabs around each line are dropped before the indentation is added.
    p.out << p.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << p.writer.Text(" one < \n\ttwo") << p.writer.EndTag();
    EXPECT_EQ("<a>\n  one &lt;\n  two\n</a>\n", p.out.str());
}

TEST(XMLPrettyLayout, StreamTextStartsWithAnEmptyLine)
{
    std::istringstream text("  x < y \n z");
    std::istringstream empty;
    PrettyOutput p;
    // Text from a stream never stays on the start tag's line, even when it would fit. An empty
    // stream still produces the empty line, so b is not written as `<b></b>`.
    p.out << p.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << p.writer.Text(text) << p.writer.EndTag()
          << p.writer.StartTag("b", XMLWriter::sEMPTY_MAP) << p.writer.Text(empty) << p.writer.EndTag();
    EXPECT_EQ("<a>\n\n  x &lt; y\n  z\n</a>\n<b>\n\n</b>\n", p.out.str());
}

TEST(XMLPrettyLayout, CommentPassingColumn80BecomesABlock)
{
    // "<!-- " + text + " -->": 79, 80 and 81 columns.
    for (std::size_t length : {70, 71, 72}) {
        PrettyOutput p;
        const std::string text = Chars(length, 'c');
        p.out << p.writer.Comment(text, false);
        const std::string expected = length == 72 ? "<!-- \n  " + text + "\n -->\n" : "<!-- " + text + " -->\n";
        EXPECT_EQ(expected, p.out.str()) << length;
    }
}

TEST(XMLPrettyLayout, CommentLinesAreSplitUnlessVerbatim)
{
    PrettyOutput split;
    // A line feed forces the block form even for a short comment. Inside a, the comment is
    // indented by two, its lines by four and its closing mark by three.
    split.out << split.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << split.writer.Comment(" one \n  two ", false)
              << split.writer.EndTag();
    EXPECT_EQ("<a>\n  <!-- \n    one\n    two\n   -->\n</a>\n", split.out.str());

    PrettyOutput verbatim;
    // Verbatim text keeps its own blanks next to those of the delimiters, which is why two blanks
    // appear at each end.
    verbatim.out << verbatim.writer.Comment(" one \n  two ", true);
    EXPECT_EQ("<!--  one \n  two  -->\n", verbatim.out.str());
}

TEST(XMLPrettyLayout, LongCDATABecomesABlockOrVerbatimLines)
{
    struct Case {
        std::size_t length;
        bool verbatim;
        // A plain function pointer is enough because the lambdas below capture nothing.
        std::string (*expected)(const std::string& text);
    };
    // The delimiters take 12 columns, so lengths 67, 68 and 69 give 79, 80 and 81. The verbatim
    // flag changes nothing until the section is too long. Then the ordinary form adds line breaks
    // and indentation inside the section, which become part of its data, while the verbatim form
    // adds only line breaks around it.
    const Case cases[] = {
        {67, false, [](const std::string& t) { return "<![CDATA[" + t + "]]>\n"; }},
        {68, false, [](const std::string& t) { return "<![CDATA[" + t + "]]>\n"; }},
        {68, true, [](const std::string& t) { return "<![CDATA[" + t + "]]>\n"; }},
        {69, false, [](const std::string& t) { return "<![CDATA[\n  " + t + "\n]]>\n"; }},
        {69, true, [](const std::string& t) { return "\n\n<![CDATA[" + t + "]]>\n\n"; }},
    };
    for (const Case& item : cases) {
        PrettyOutput p;
        const std::string text = Chars(item.length, 'd');
        p.out << p.writer.CDATASection(text, item.verbatim);
        EXPECT_EQ(item.expected(text), p.out.str()) << item.length << " " << item.verbatim;
    }
}

TEST(XMLPrettyLayout, StreamCDATAIsRewrappedWithoutWhiteSpace)
{
    std::string characters;
    std::string spaced;
    for (int i = 0; i < 200; ++i) {
        characters += static_cast<char>('a' + i % 26);
        spaced += characters.back();
        // A group of all six white space characters follows every ninth letter, so the groups fall
        // at varying places in the output lines.
        if (i % 9 == 0) {
            spaced += " \t\r\n\v\f";
        }
    }
    std::istringstream text(spaced);
    PrettyOutput p;
    p.out << p.writer.CDATASection(text, false);
    // The 200 letters fill lines of 76, 76 and 48, each indented by two. None of the white space
    // from the input survives.
    EXPECT_EQ("\n\n<![CDATA[\n  " + characters.substr(0, 76) + "\n  " + characters.substr(76, 76) + "\n  " +
                  characters.substr(152) + "\n]]>\n\n",
              p.out.str());

    // Verbatim stream data keeps its blanks and line breaks, but a line feed is added after the
    // last line, which had none.
    std::istringstream lines("a b\n c");
    PrettyOutput verbatim;
    verbatim.out << verbatim.writer.CDATASection(lines, true);
    EXPECT_EQ("\n\n<![CDATA[a b\n c\n]]>\n\n", verbatim.out.str());
}

TEST(XMLPrettyLayout, StreamCDATANeverJoinsCharactersIntoItsEnd)
{
    const std::string x75 = Chars(75, 'x');
    struct Case {
        std::string text;
        std::string lines;
    };
    // Dropping white space could pull "]]" and ">" together and end the section early, so one
    // blank is kept at exactly that point: "a ] ] > b" becomes "a]] >b", while "]] a>" needs none.
    // A line break separates them as well: after 74 letters, "]]" fills the 76 columns and ">"
    // starts the next line without a blank. After 73, the blank takes the last column.
    const Case cases[] = {
        {"]] >", "  ]] >\n"},
        {"]]\n\t>", "  ]] >\n"},
        {"] ]>", "  ]] >\n"},
        {"a ] ] > b", "  a]] >b\n"},
        {"]]]] \n>]] >", "  ]]]] >]] >\n"},
        {"] >", "  ]>\n"},
        {"]] a>", "  ]]a>\n"},
        {x75 + "] ]>", "  " + x75 + "]\n  ]>\n"},
        {Chars(74, 'x') + "]] >", "  " + Chars(74, 'x') + "]]\n  >\n"},
        {Chars(73, 'x') + "]] >", "  " + Chars(73, 'x') + "]] \n  >\n"},
    };
    for (const Case& item : cases) {
        std::istringstream text(item.text);
        PrettyOutput p;
        p.out << p.writer.CDATASection(text, false);
        EXPECT_EQ("\n\n<![CDATA[\n" + item.lines + "]]>\n\n", p.out.str()) << item.text;
    }
}

TEST(XMLPrettyLayout, StyleSheetAfterDeclarationIsFourLines)
{
    PrettyOutput p;
    // The blank after "xml-stylesheet" is part of the expected output, and type is written before
    // href. The closing mark returns to column zero.
    p.out << p.writer.StartDocA("1.0", "UTF-8", false, false) << p.writer.StyleSheet("s.xsl", "text/xsl");
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet \n  type=\"text/xsl\"\n  href=\"s.xsl\"\n?>\n",
              p.out.str());
}

TEST(XMLPrettyLayout, UnbalancedEndTagsStayAtColumnZero)
{
    const boost::shared_ptr<XMLFormatter> formatter = XMLFormatter::CreatePrettyPrint();
    std::ostringstream out;
    // An end tag with nothing open must not push the depth below zero, or the tags after it would
    // be indented wrongly. The later unmatched "</b>" checks the same once a real element has been
    // closed.
    formatter->FormatEndTag(out, "x");
    formatter->FormatStartTag(out, "a", XMLWriter::sEMPTY_MAP, false);
    formatter->FormatEndTag(out, "a");
    formatter->FormatEndTag(out, "b");
    formatter->FormatStartTag(out, "c", XMLWriter::sEMPTY_MAP, true);
    EXPECT_EQ("</x>\n<a></a>\n</b>\n<c/>\n", out.str());
}

TEST(XMLPrettyLayout, MarkupThatIsNoDocumentIsWrittenAsGivenAndMovesTheColumn)
{
    PrettyOutput p;
    // Because b is never closed, the markup is copied without new indentation. The text "t" then
    // continues right behind it, where laid-out content would start a new line.
    p.out << p.writer.StartTag("a", XMLWriter::sEMPTY_MAP) << p.writer.Markup("<b>\n  <c/>") << p.writer.Text("t")
          << p.writer.EndTag();
    EXPECT_EQ("<a><b>\n  <c/>t\n</a>\n", p.out.str());
}

TEST(XMLPrettyLayout, WritersSharingAFormatterShareItsLayout)
{
    const boost::shared_ptr<XMLFormatter> formatter = XMLFormatter::CreatePrettyPrint();
    XMLWriter outer(formatter);
    XMLWriter inner(formatter);
    std::ostringstream out;
    // The second writer indents b by the level the first one opened, and the first then puts its
    // end tag on a new line after b. Depth and line position therefore belong to the formatter, so
    // two independent documents need two formatters.
    out << outer.StartTag("a", XMLWriter::sEMPTY_MAP) << outer.Text("") << inner.Tag("b", "x") << outer.EndTag();
    EXPECT_EQ("<a>\n  <b>x</b>\n</a>\n", out.str());
}
