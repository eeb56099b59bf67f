// CommentAndCDATATests.cpp - comments and CDATA sections as both formatters write them, read back by two parsers.
#include "ReadBack.h"
#include "XMLTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

using XMLTest::CompactOutput;
using XMLTest::PrettyOutput;
using XMLTest::Reading;

namespace {

// Both parsers are reached through one signature, so each expectation can run over the table of
// readers.
typedef Reading (*Reader)(const std::string& text);

struct NamedReader {
    const char* name;
    Reader read;
};

// A mistake that the project's writer and parser share would go unnoticed between them; libxml2
// gives an independent reading.
const NamedReader kReaders[] = {{"project parser", &XMLTest::ReadWithProjectParser},
                                {"libxml2", &XMLTest::ReadWithLibXml2}};

// A CDATA section is only allowed inside an element, and a comment alone makes no document, so
// both are wrapped before parsing.
std::string InRoot(const std::string& item) { return "<r>" + item + "</r>"; }

std::string WithoutWhiteSpace(std::string text)
{
    // isspace() is undefined for negative values, which a signed char gives for bytes of 0x80 and
    // more; hence the unsigned parameter.
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; }), text.end());
    return text;
}

std::string CompactComment(const std::string& text)
{
    CompactOutput c;
    c.out << c.writer.Comment(text, false);
    return c.out.str();
}

std::string PrettyComment(const std::string& text, bool verbatim)
{
    PrettyOutput p;
    p.out << p.writer.Comment(text, verbatim);
    return p.out.str();
}

// A comment that both parsers read from `written` inside a root element; only white space may
// differ from `text`.
void ExpectCommentReadBack(const std::string& written, const std::string& text)
{
    for (const NamedReader& reader : kReaders) {
        const Reading reading = reader.read(InRoot(written));
        EXPECT_TRUE(reading.document) << reader.name << ": " << written;
        // Guards front() against an empty list. A failure leaves only this helper: the remaining
        // parser is skipped, but the calling test goes on.
        ASSERT_EQ(1u, reading.comments.size()) << reader.name << ": " << written;
        EXPECT_EQ(WithoutWhiteSpace(text), WithoutWhiteSpace(reading.comments.front())) << reader.name << ": " << written;
    }
}

// Both parsers read `written` inside a root element as a document whose CDATA text is `text`.
void ExpectCDATAReadBack(const std::string& written, const std::string& text)
{
    for (const NamedReader& reader : kReaders) {
        const Reading reading = reader.read(InRoot(written));
        EXPECT_TRUE(reading.document) << reader.name << ": " << written;
        // Compared exactly, unlike comments, and over the joined text of the sections, since one
        // text may be written as two or more of them.
        EXPECT_EQ(text, reading.cdata) << reader.name << ": " << written;
    }
}

} // namespace

TEST(XMLComment, HyphensThatWouldBreakTheCommentGetABlank)
{
    struct Case {
        std::string text;
        std::string compact;
        std::string pretty;
    };
    // XML forbids "--" inside a comment and a hyphen right before "-->". A blank therefore follows
    // each hyphen that has another hyphen or the end after it: "---" becomes "- - - ". A leading
    // hyphen may stay, as in <!---a-->. In the pretty form the blank before "-->" already parts a
    // last hyphen, so no second one is added.
    const std::vector<Case> cases = {
        {"a--b", "<!--a- -b-->", "<!-- a- -b -->\n"},
        {"a -- b", "<!--a - - b-->", "<!-- a - - b -->\n"},
        {"a-", "<!--a- -->", "<!-- a- -->\n"},
        {"-", "<!--- -->", "<!-- - -->\n"},
        {"---", "<!--- - - -->", "<!-- - - - -->\n"},
        {"-a", "<!---a-->", "<!-- -a -->\n"},
        {"a-b", "<!--a-b-->", "<!-- a-b -->\n"},
        {"", "<!---->", "<!--  -->\n"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(item.compact, CompactComment(item.text)) << item.text;
        EXPECT_EQ(item.pretty, PrettyComment(item.text, false)) << item.text;
        EXPECT_EQ(item.pretty, PrettyComment(item.text, true)) << item.text;
        ExpectCommentReadBack(item.compact, item.text);
        ExpectCommentReadBack(item.pretty, item.text);
    }
}

TEST(XMLComment, PrettyLinesNeverJoinHyphens)
{
    // Each line is trimmed and indented by two. The hyphens on either side of a line break are
    // parted by it already, so "x--" becomes "x- -" with nothing added at its end.
    const std::string split = PrettyComment("x--\n--y \n -", false);
    EXPECT_EQ("<!-- \n  x- -\n  - -y\n  -\n -->\n", split);
    ExpectCommentReadBack(split, "x--\n--y \n -");

    // Verbatim text keeps its line break without indentation; only the last hyphen needs the blank
    // before "-->".
    const std::string verbatim = PrettyComment("x-\n-", true);
    EXPECT_EQ("<!-- x-\n- -->\n", verbatim);
    ExpectCommentReadBack(verbatim, "x-\n-");
}

TEST(XMLCDATA, EachEndMarkerSplitsTheSectionInTwo)
{
    struct Case {
        std::string text;
        std::string written;
    };
    // The cut falls between "]]" and ">", so neither section holds the full marker: "x]]>y"
    // becomes a section with "x]]" and one with ">y". Brackets at the end of the text need no cut,
    // because "]]" followed by the closing "]]>" still reads as "]]".
    const std::vector<Case> cases = {
        {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
        {"]]>", "<![CDATA[]]]]><![CDATA[>]]>"},
        {"]]]>>", "<![CDATA[]]]]]><![CDATA[>>]]>"},
        {"a]]>b]]>", "<![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>]]>"},
        {"]] >]]", "<![CDATA[]] >]]]]>"},
        {"]", "<![CDATA[]]]>"},
    };
    for (const Case& item : cases) {
        CompactOutput fromString;
        fromString.out << fromString.writer.CDATASection(item.text, false);
        EXPECT_EQ(item.written, fromString.out.str()) << item.text;

        std::istringstream text(item.text);
        CompactOutput fromStream;
        // The stream overload, here with the verbatim flag set, must write the same bytes as the
        // string overload without it.
        fromStream.out << fromStream.writer.CDATASection(text, true);
        EXPECT_EQ(item.written, fromStream.out.str()) << item.text;

        ExpectCDATAReadBack(item.written, item.text);
    }
}

TEST(XMLCDATA, CompactStreamSplitsAnEndMarkerWhereverItsReadsEnd)
{
    // The stream is copied in blocks of a few KiB; the marker lies across each place a block may end.
    for (std::size_t before = 4090; before <= 4100; ++before) {
        // Should a read end after 4096 bytes, 4094 leaves "]]" in one block and ">" in the next,
        // and 4095 cuts after the first bracket. The 5000 characters behind the marker make the
        // copy go on past it.
        const std::string text = std::string(before, 'a') + "]]>" + std::string(5000, 'b');
        CompactOutput fromString;
        fromString.out << fromString.writer.CDATASection(text, false);
        std::istringstream stream(text);
        CompactOutput fromStream;
        fromStream.out << fromStream.writer.CDATASection(stream, false);
        // The string form sees the whole text at once and serves as the yardstick for the stream
        // form.
        EXPECT_EQ(fromString.out.str(), fromStream.out.str()) << before;
        ExpectCDATAReadBack(fromStream.out.str(), text);
    }
}

TEST(XMLCDATA, PrettyFormsSplitAfterTheirOwnLayout)
{
    // At 83 characters this text is laid out on a line of its own, while "x]]>y" stays on the line
    // of its markers.
    const std::string longText = std::string(40, 'd') + "]]>" + std::string(40, 'e');
    const std::string longSplit = std::string(40, 'd') + "]]]]><![CDATA[>" + std::string(40, 'e');
    struct Case {
        std::string text;
        bool stream;
        bool verbatim;
        std::string written;
        // The CDATA text a parse gives: the layout's white space included.
        std::string read;
    };
    // Layout placed inside the section becomes part of its text, so `read` gains a line break and
    // the indentation; blank lines outside the section do not count. In the last case the line
    // break between "]]" and ">" means there is no second marker to split.
    const std::vector<Case> cases = {
        {"x]]>y", false, false, "<![CDATA[x]]]]><![CDATA[>y]]>\n", "x]]>y"},
        {longText, false, false, "<![CDATA[\n  " + longSplit + "\n]]>\n", "\n  " + longText + "\n"},
        {longText, false, true, "\n\n<![CDATA[" + longSplit + "]]>\n\n", longText},
        {"a]]>b c", true, false, "\n\n<![CDATA[\n  a]]]]><![CDATA[>bc\n]]>\n\n", "\n  a]]>bc\n"},
        {"a]]>b\n]]\n>", true, true, "\n\n<![CDATA[a]]]]><![CDATA[>b\n]]\n>\n]]>\n\n", "a]]>b\n]]\n>\n"},
    };
    for (const Case& item : cases) {
        PrettyOutput p;
        std::istringstream text(item.text);
        if (item.stream) {
            p.out << p.writer.CDATASection(text, item.verbatim);
        } else {
            p.out << p.writer.CDATASection(item.text, item.verbatim);
        }
        EXPECT_EQ(item.written, p.out.str()) << item.text;
        ExpectCDATAReadBack(item.written, item.read);
    }
}
