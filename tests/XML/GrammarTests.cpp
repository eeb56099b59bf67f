// GrammarTests.cpp - the XML grammar: which documents match as a whole, production by production.
#include "ParseTestSupport.h"

#include <gtest/gtest.h>

using XMLTest::RecordingParser;

namespace {

struct Case {
    const char* name;
    std::string input;
    bool matches;
};

// A new parser for each input, so nothing carries over from one case to the next. Only the result
// counts here; the calls it recorded are ignored.
bool Matches(const std::string& input)
{
    RecordingParser parser;
    return parser.Parse(input);
}

void ExpectAll(const std::vector<Case>& cases)
{
    // EXPECT lets the remaining cases run after a failure, and the name in the message tells which
    // one failed.
    for (const Case& item : cases) {
        EXPECT_EQ(item.matches, Matches(item.input)) << item.name << ": " << item.input;
    }
}

// Puts `depth` copies of the opening and closing text around the inner one: depth 2 with "(", "b"
// and ")" gives "((b))".
std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close)
{
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += open;
    }
    text += inner;
    for (int i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

} // namespace

TEST(XMLGrammar, ElementsAttributesAndTheDocumentAroundThem)
{
    // A match is about form only: <a></b> passes because the grammar does not compare the two
    // names. Attributes need white space between them, and a value may hold ">" and the other kind
    // of quote, but no "<" and no "&" outside a reference.
    ExpectAll({
        {"empty element", "<a/>", true},
        {"start and end", "<a></a>", true},
        {"blank before the end", "<a ></a >", true},
        {"both quotes", "<a x='1' y=\"2\"/>", true},
        {"blanks around =", "<a x = '1'/>", true},
        {"white space after the root", "<a>x</a>  \r\n\t", true},
        {"white space before the root", "  <a/>", true},
        {"end tag name unchecked", "<a></b>", true},
        {"two roots", "<a/><b/>", false},
        {"plain text", "text", false},
        {"empty input", "", false},
        {"text after the root", "<a/>x", false},
        {"missing end tag", "<a>", false},
        {"attribute without blank", "<a x='1'y='2'/>", false},
        {"attribute without value", "<a x/>", false},
        {"unquoted value", "<a x=1/>", false},
        {"value with <", "<a x='<'/>", false},
        {"value with >", "<a x='>'/>", true},
        {"value with the other quote", "<a x=\"'\" y='\"'/>", true},
        {"value with a reference", "<a x='&lt;&#65;&e;'/>", true},
        {"value with a lone &", "<a x='&'/>", false},
        {"name starts with a digit", "<1a/>", false},
        {"name with punctuation", "<_a:b-c.d1/>", true},
        {"name starts with -", "<-a/>", false},
    });
}

TEST(XMLGrammar, CharacterDataAndReferences)
{
    // &unknown; matches because the grammar does not ask whether an entity was declared. Text also
    // takes control bytes and FE or FF, which comments and CDATA sections refuse. "]]" is fine in
    // text; only "]]>" is not.
    ExpectAll({
        {"references", "<a>&#65;&#x41;&lt;</a>", true},
        {"entity reference", "<a>&unknown;</a>", true},
        {"empty char reference", "<a>&#;</a>", false},
        {"hex digits after &#", "<a>&#4A;</a>", false},
        {"capital X", "<a>&#X41;</a>", false},
        {"reference without ;", "<a>&lt</a>", false},
        {"lone &", "<a>&</a>", false},
        {"]]> in text", "<a>]]></a>", false},
        {"]] in text", "<a>]]</a>", true},
        {"> in text", "<a>></a>", true},
        {"UTF-8 in text", "<a>\xC3\xA9</a>", true},
        {"control byte in text", "<a>\x01</a>", true},
        {"bytes FE FF in text", "<a>\xFE\xFF</a>", true},
    });
}

TEST(XMLGrammar, CommentsPIsAndCDATA)
{
    // "--->" fails because the comment's text would end in a hyphen. The target xml is reserved in
    // either case, so once a comment has come first, <?xml ...?> is neither a declaration nor a
    // valid instruction.
    ExpectAll({
        {"comment", "<a><!-- x - y --></a>", true},
        {"empty comment", "<!----><a/>", true},
        {"comment with --", "<a><!-- x -- y --></a>", false},
        {"comment ending --->", "<a><!-- x ---></a>", false},
        {"comment with UTF-8", "<a><!-- \xC3\xA9 --></a>", true},
        {"comment with FE", "<a><!-- \xFE --></a>", false},
        {"comment with a control byte", "<a><!-- \x01 --></a>", false},
        {"unclosed comment", "<a><!-- x </a>", false},
        {"PI in the prolog", "<?xml-stylesheet type='t'?><a/>", true},
        {"PI in content and after the root", "<a><?p d?></a><?q?>", true},
        {"PI named XML", "<?XML x?><a/>", false},
        {"PI named xml after a comment", "<!--c--><?xml version='1.0'?><a/>", false},
        {"PI target with a dash and no data", "<?p-d?><a/>", true},
        {"PI with FF", "<?p \xFF?><a/>", false},
        {"CDATA", "<a><![CDATA[<&]]]></a>", true},
        {"CDATA outside the root", "<![CDATA[x]]><a/>", false},
        {"CDATA with FE", "<a><![CDATA[\xFE]]></a>", false},
        {"unclosed CDATA", "<a><![CDATA[x</a>", false},
    });
}

TEST(XMLGrammar, XMLDeclaration)
{
    // The version is required, and encoding and standalone may follow only in this order. A
    // declaration has to be the very first thing: the leading blank that is allowed before a root
    // element makes this input fail.
    ExpectAll({
        {"version only", "<?xml version='1.0'?><a>t</a>", true},
        {"all parts", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><a/>", true},
        {"standalone no", "<?xml version='1.0' standalone='no'?><a/>", true},
        {"standalone maybe", "<?xml version='1.0' standalone='maybe'?><a/>", false},
        {"no version", "<?xml encoding='UTF-8'?><a/>", false},
        {"parts out of order", "<?xml version='1.0' standalone='yes' encoding='UTF-8'?><a/>", false},
        {"encoding starts with a digit", "<?xml version='1.0' encoding='8bit'?><a/>", false},
        {"version with a blank", "<?xml version='1 0'?><a/>", false},
        {"declaration not first", " <?xml version='1.0'?><a/>", false},
    });
}

TEST(XMLGrammar, DocumentTypeDeclaration)
{
    // An identifier ends at the next quote of its own kind, so 'a'b' leaves b' over and fails.
    // Mixed content that names elements must end in ")*"; "(#PCDATA)" alone needs no star. One
    // group may use "|" or "," but not both. At most one document type is taken, and only before
    // the root.
    ExpectAll({
        {"element declaration", "<!DOCTYPE a [<!ELEMENT a (#PCDATA)>]><a/>", true},
        {"name only", "<!DOCTYPE a><a/>", true},
        {"system id", "<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", true},
        {"public id", "<!DOCTYPE a PUBLIC '-//A//B' 'a.dtd'><a/>", true},
        {"public id with apostrophe inside apostrophes", "<!DOCTYPE a PUBLIC 'a'b' 'a.dtd'><a/>", false},
        {"whole subset",
         "<!DOCTYPE a [\n"
         "  <!ELEMENT a (b | c)*>\n"
         "  <!ELEMENT b (c, (d | e)+, f?)>\n"
         "  <!ELEMENT c EMPTY>\n"
         "  <!ELEMENT d ANY>\n"
         "  <!ELEMENT e (#PCDATA | b | c)*>\n"
         "  <!ATTLIST a id ID #REQUIRED ref IDREFS #IMPLIED kind (x | y) 'x' n NOTATION (p) #FIXED \"p\">\n"
         "  <!ENTITY e1 \"v&#65;%p;&e2;\">\n"
         "  <!ENTITY % p SYSTEM 'p.ent'>\n"
         "  <!ENTITY e3 PUBLIC '-//X' 'x' NDATA p>\n"
         "  <!NOTATION p PUBLIC '-//P'>\n"
         "  %p;\n"
         "  <?pi in subset?>\n"
         "  <!-- comment in subset -->\n"
         "]>\n<a/>",
         true},
        {"mixed content without *", "<!DOCTYPE a [<!ELEMENT a (#PCDATA | b)>]><a/>", false},
        {"choice and sequence mixed", "<!DOCTYPE a [<!ELEMENT a (b | c, d)>]><a/>", false},
        {"unknown attribute type", "<!DOCTYPE a [<!ATTLIST a x IDS #IMPLIED>]><a/>", false},
        {"doctype after the root", "<a/><!DOCTYPE a>", false},
        {"two doctypes", "<!DOCTYPE a><!DOCTYPE a><a/>", false},
        {"unclosed subset", "<!DOCTYPE a [<!ELEMENT a ANY><a/>", false},
    });
}

TEST(XMLGrammar, NamesTakeASCIIBytesOnly)
{
    // A byte of 0x80 or more stands for U+FF80..U+FFFF, which holds no name character.
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const std::string c(1, static_cast<char>(byte));
        // Tries the byte as a later character of a name; the next line tries it as the first. The
        // third expectation shows that the same byte is accepted in attribute values and text, so
        // it is the name rule that refuses it.
        EXPECT_FALSE(Matches("<a" + c + "/>")) << byte;
        EXPECT_FALSE(Matches("<" + c + "/>")) << byte;
        EXPECT_TRUE(Matches("<a x='" + c + "'>" + c + "</a>")) << byte;
    }
}

TEST(XMLGrammar, CommentsTakeEveryByteOfCharOnly)
{
    for (int byte = 0; byte < 0x100; ++byte) {
        // The upper limit is 0xFD because FE and FF stand for U+FFFE and U+FFFF, which XML does
        // not count as characters.
        const bool isChar = byte == 0x9 || byte == 0xA || byte == 0xD || (byte >= 0x20 && byte <= 0xFD);
        const std::string c(1, static_cast<char>(byte));
        // A lone hyphen is a valid character but would touch the closing "-->", so only the
        // comment refuses it; the CDATA section below takes it.
        EXPECT_EQ(isChar && byte != '-', Matches("<a><!--" + c + "--></a>")) << byte;
        EXPECT_EQ(isChar, Matches("<a><![CDATA[" + c + "]]></a>")) << byte;
    }
}

TEST(XMLGrammar, NestingStopsAt100Levels)
{
    bool results[4] = {};
    // The call returns after its thread has ended, so the results can be read without a lock. The
    // assertion matters because a thread that never started would leave them all false.
    ASSERT_TRUE(XMLTest::RunOnSmallStack([&results] {
        // The limit is checked from both sides: 100 levels match and 101 do not, for elements and,
        // separately, for the parentheses of a content model.
        results[0] = Matches(Nested(100, "<e>", "x", "</e>"));
        results[1] = Matches(Nested(101, "<e>", "x", "</e>"));
        results[2] = Matches("<!DOCTYPE a [<!ELEMENT a " + Nested(100, "(", "b", ")") + ">]><a/>");
        results[3] = Matches("<!DOCTYPE a [<!ELEMENT a " + Nested(101, "(", "b", ")") + ">]><a/>");
    }));
    EXPECT_TRUE(results[0]);
    EXPECT_FALSE(results[1]);
    EXPECT_TRUE(results[2]);
    EXPECT_FALSE(results[3]);
}

TEST(XMLGrammar, DeepInputFailsWithoutExhaustingASmallStack)
{
    // Starts as true, so the final expectation cannot pass unless the thread has really stored a
    // result.
    bool matched = true;
    ASSERT_TRUE(XMLTest::RunOnSmallStack([&matched] {
        // The second parse runs only if the first fails, so false means that both inputs were
        // refused. With 100000 levels on a stack of 1 MiB, barely 10 bytes remain for each level;
        // recursion that followed the input to its full depth would overflow, so the parser has to
        // give up at its level limit.
        matched = Matches(Nested(100000, "<e>", "", "</e>")) ||
                  Matches("<!DOCTYPE a [<!ELEMENT a " + Nested(100000, "(", "b", ")") + ">]><a/>");
    }));
    EXPECT_FALSE(matched);
}
