// ParserTests.cpp - the XML parser: the handler's calls in order, pending text, references and the parse lock.
#include "ParseTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

using XMLTest::RecordingParser;

namespace {

// The recorder turns each handler call into one string, so a single comparison checks kind,
// content and order together.
typedef std::vector<std::string> Calls;

// Each call builds its own parser, so no setting or stored declaration carries over between
// inputs. A wrong parse result is reported without stopping, and the calls made up to then are
// still returned for comparison.
Calls CallsOf(const std::string& input, bool matches = true)
{
    RecordingParser parser;
    EXPECT_EQ(matches, parser.Parse(input)) << input;
    return parser.calls;
}

} // namespace

TEST(XMLParser, HandsOnEachItemInDocumentOrder)
{
    // In the declaration entry, standalone='yes' shows as the final 1. Text " t " arrives trimmed,
    // while comment and CDATA content keep their blanks. `<e/>` gives start and empty but no end,
    // whereas `<f></f>` gives start and end.
    const Calls expected = {"doc 1.0|UTF-8|1",
                            "comment  c ",
                            "start r",
                            "attr a=1",
                            "attr b=",
                            "text t",
                            "start e",
                            "empty e",
                            "cdata  <x> ",
                            "pi p|d  e",
                            "start f",
                            "end f",
                            "end r",
                            "pi q|"};
    EXPECT_EQ(expected, CallsOf("<?xml version='1.0' encoding='UTF-8' standalone='yes'?><!-- c -->"
                                "<r a='1' b=''> t <e/><![CDATA[ <x> ]]><?p d  e?><f></f></r><?q?>"));
}

TEST(XMLParser, TextRunKeepsReferencesInsideAndIsTrimmedAtItsEndsOnly)
{
    struct Case {
        std::string input;
        Calls calls;
    };
    // Square brackets mark references that were kept, while &lt; and &amp; are decoded into the
    // text around them. A run of white space alone produces no text call, and a comment or child
    // element closes the current run, so x<!--c-->y gives two texts.
    const std::vector<Case> cases = {
        {"<a>  x &lt; y  </a>", {"start a", "text x < y", "end a"}},
        {"<a>x &#65; y</a>", {"start a", "text x [&#65;] y", "end a"}},
        {"<a> &e; &amp; &#x41;</a>", {"start a", "text [&e;] & [&#x41;]", "end a"}},
        {"<a>&#65;</a>", {"start a", "text [&#65;]", "end a"}},
        {"<a> \n\t </a>", {"start a", "end a"}},
        {"<a> x <b/> y </a>", {"start a", "text x", "start b", "empty b", "text y", "end a"}},
        {"<a>x<!--c-->y</a>", {"start a", "text x", "comment c", "text y", "end a"}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(item.calls, CallsOf(item.input)) << item.input;
    }
}

// In w, the raw apostrophe comes out as &apos;, while &lt; stays &lt; and does not become
// &amp;lt;.
TEST(XMLParser, AttributeValuesAreBuiltPiecewise)
{
    // Character and entity references stay pieces of their own; text and the five entities are
    // escaped once.
    EXPECT_EQ((Calls{"start a", "attr v=a&amp;b", "attr w=&apos;&lt;", "attr x=p[&#65;]q[&e;]", "empty a"}),
              CallsOf("<a v='a&amp;b' w=\"'&lt;\" x='p&#65;q&e;'/>"));
}

// The parse succeeds although the names differ, so a handler that needs matching tags has to
// compare them itself.
TEST(XMLParser, EndTagIsHandedOnWithItsOwnName)
{
    EXPECT_EQ((Calls{"start a", "end b"}), CallsOf("<a></b>"));
}

TEST(XMLParser, DocumentTypeDeclarationIsHandedToNobody)
{
    EXPECT_EQ((Calls{"start a", "empty a"}), CallsOf("<!DOCTYPE a [<!-- c --><?p d?><!ATTLIST a x CDATA 'v'>]><a/>"));
}

TEST(XMLParser, DocumentTypeDeclarationTellsOnlyWhetherItHasAnInternalSubset)
{
    struct Case {
        std::string input;
        Calls documentTypes;
    };
    // An external identifier alone does not count as a subset, but empty brackets do.
    const std::vector<Case> cases = {
        {"<a/>", {}},
        {"<!DOCTYPE a><a/>", {"doctype"}},
        {"<!DOCTYPE a SYSTEM 'a.dtd'><a/>", {"doctype"}},
        {"<!DOCTYPE a []><a/>", {"doctype [subset]"}},
        {"<!DOCTYPE a SYSTEM 'a.dtd' [<!ENTITY e 'v'>]><a/>", {"doctype [subset]"}},
    };
    for (const Case& item : cases) {
        RecordingParser parser;
        EXPECT_TRUE(parser.Parse(item.input)) << item.input;
        EXPECT_EQ(item.documentTypes, parser.documentTypes) << item.input;
        EXPECT_EQ((Calls{"start a", "empty a"}), parser.calls) << item.input;
    }
}

// Calls made before the failure are not taken back: a second root fails the parse after the first
// was delivered in full. Only the return value tells a complete document from a partial one.
TEST(XMLParser, WhatCameBeforeAFailureIsHandedOn)
{
    EXPECT_EQ(Calls(), CallsOf("", false));
    EXPECT_EQ(Calls(), CallsOf("text", false));
    EXPECT_EQ((Calls{"comment c"}), CallsOf("<!--c-->", false));
    EXPECT_EQ((Calls{"start a", "empty a"}), CallsOf("<a/><b/>", false));
}

TEST(XMLParser, DeclarationWithoutEncodingKeepsTheStoredOne)
{
    // One parser takes all three documents on purpose: latin1 from the second is still reported
    // for the third, while the version is replaced each time.
    RecordingParser parser;
    EXPECT_TRUE(parser.Parse("<?xml version='1.0'?><a/>"));
    EXPECT_TRUE(parser.Parse("<?xml version='1.1' encoding='latin1'?><a/>"));
    EXPECT_TRUE(parser.Parse("<?xml version='2'?><a/>"));
    EXPECT_EQ((Calls{"doc 1.0||0", "start a", "empty a", "doc 1.1|latin1|0", "start a", "empty a", "doc 2|latin1|0",
                     "start a", "empty a"}),
              parser.calls);
}

TEST(XMLParser, DecodedCharacterReferencesGiveTheirLowestEightBits)
{
    RecordingParser parser;
    parser.SetDecodeCharacterReferences(true);
    // Hexadecimal 142 and decimal 322 are the same number, 256 + 66, so the lowest eight bits
    // leave 66, the letter B.
    EXPECT_TRUE(parser.Parse("<a v='&#65;&#x142;'>&#x41;&#322;</a>"));
    EXPECT_EQ((Calls{"start a", "attr v=AB", "text AB", "end a"}), parser.calls);
}

TEST(XMLParser, StreamIsReadToItsEnd)
{
    std::istringstream in("<a>x</a>");
    RecordingParser parser;
    EXPECT_TRUE(parser.Parse(in));
    EXPECT_EQ((Calls{"start a", "text x", "end a"}), parser.calls);
}

namespace {

// Holds a flag from the start of the root element to its end; a parse that finds it set overlaps
// another.
class OverlapHandler : public XMLTest::RecordingHandler {
public:
    // Static, because each parse has its own handler object and the flag must be visible across
    // both threads.
    static std::atomic<bool> inside;
    static std::atomic<bool> overlapped;

    void OnStartElement(const std::string& name)
    {
        // exchange sets the flag and returns its old value in one step, so two threads entering
        // together cannot both read false.
        if (name == "r" && inside.exchange(true)) {
            overlapped = true;
        }
        // Yielding in the middle of a parse gives the other thread a chance to enter, which makes
        // an overlap likelier to show.
        std::this_thread::yield();
    }
    void OnEndElement(const std::string& name)
    {
        if (name == "r") {
            inside = false;
        }
    }
};

std::atomic<bool> OverlapHandler::inside(false);
std::atomic<bool> OverlapHandler::overlapped(false);

} // namespace

TEST(XMLParser, ParsesFromTwoThreadsNeverOverlap)
{
    std::string document = "<r>";
    for (int i = 0; i < 500; ++i) {
        document += "<e>x</e>";
    }
    document += "</r>";
    std::atomic<int> matched(0);
    const auto parse = [&] {
        for (int i = 0; i < 20; ++i) {
            // A new parser for each round means that exclusion has to hold between separate parser
            // objects, not just within one.
            Qor::Core::XMLParser<OverlapHandler> parser;
            matched += parser.Parse(document) ? 1 : 0;
        }
    };
    std::thread first(parse);
    std::thread second(parse);
    // Both threads use document and matched by reference, so they must be joined before the
    // results are read and the locals go away. Two threads of 20 rounds give the 40 matches.
    first.join();
    second.join();
    EXPECT_EQ(40, matched.load());
    EXPECT_FALSE(OverlapHandler::overlapped.load());
}
