// EscapeTests.cpp - XMLEscape and the XML transcoding filter.
#include "Infrastructure/QorCore/XMLTranscodeFilter.h"
#include "Infrastructure/QorCore/XMLWriter.h"

#include <boost/iostreams/filtering_stream.hpp>
#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <sstream>

using Qor::Core::XMLEscape;
using Qor::Core::XMLTranscodeFilter;

namespace {

// One table serves XMLEscape, attribute values and the filter, which ties the three to the same
// replacements.
struct EscapeCase {
    std::string raw;
    std::string escaped;
};

// An ampersand is escaped even where it already begins an entity, so "&amp;" becomes "&amp;amp;".
// Control bytes below 0x20 turn into "?", except tab, line feed and carriage return; 0x7f and the
// high bytes stay. The NUL case needs its length of 7, or the string would end after "nul".
const EscapeCase kEscapeCases[] = {
    {"", ""},
    {"plain text", "plain text"},
    {"<>&'\"", "&lt;&gt;&amp;&apos;&quot;"},
    {"&amp;", "&amp;amp;"},
    {"a<b", "a&lt;b"},
    {"x>", "x&gt;"},
    {"\x01tab\tlf\ncr\r\x1f\x7f", "?tab\tlf\ncr\r?\x7f"},
    {std::string("nul\0end", 7), "nul?end"},
    {"\xc3\xa9\xff", "\xc3\xa9\xff"},
};

// A source that hands out its script one character per read; a WOULD_BLOCK slot makes one read
// return no character (which Boost Iostreams reports as would-block).
struct ScriptedSource {
    // Boost Iostreams reads these two names to treat the struct as a source of char.
    typedef char char_type;
    typedef boost::iostreams::source_tag category;
    // Holds int so that the would-block mark and byte values up to 0xff fit side by side.
    std::deque<int> script;

    std::streamsize read(char* s, std::streamsize)
    {
        // An exhausted script reports the end on every further read, so a test may ask again after
        // EOF.
        if (script.empty()) {
            return -1;
        }
        const int c = script.front();
        // The slot is removed before it is examined, so a would-block mark stops one read and the
        // next one moves on.
        script.pop_front();
        if (c == boost::iostreams::WOULD_BLOCK) {
            return 0;
        }
        *s = static_cast<char>(c);
        return 1;
    }
};

std::string ReadThroughFilter(const std::string& text)
{
    std::istringstream source(text);
    boost::iostreams::filtering_istream in;
    in.push(XMLTranscodeFilter<std::string>());
    // The source goes in last and completes the chain. It is declared before the filtering stream
    // and so outlives it.
    in.push(source);
    // Stream buffer iterators keep white space, which formatted reading would skip.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(XMLEscape, ReplacesEachSpecialCharacterOnceAndForbiddenControlsByQuestionMark)
{
    for (const EscapeCase& item : kEscapeCases) {
        EXPECT_EQ(item.escaped, XMLEscape(item.raw)) << item.raw;
    }
}

namespace {

// One byte's escaped form, byte by byte.
std::string EscapedByte(char c)
{
    // As a signed char, a high byte would be negative, pass the test for < 0x20 and wrongly become
    // "?".
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '"': return "&quot;";
    default: return byte < 0x20 && c != '\t' && c != '\n' && c != '\r' ? "?" : std::string(1, c);
    }
}

} // namespace

TEST(XMLEscape, EveryByteAtEveryLengthAroundTheShortTextsIsEscapedAsOnItsOwn)
{
    for (const std::size_t length : {1u, 2u, 127u, 128u, 129u, 255u, 256u, 257u, 1000u}) {
        for (int first = 0; first < 256; first += 37) {
            std::string raw;
            std::string expected;
            for (std::size_t i = 0; i < length; ++i) {
                // 7 and 256 share no factor, so 256 steps in a row reach each byte value once;
                // shorter texts see only part of them, which the different starts vary.
                raw += static_cast<char>((first + i * 7) % 256);
                expected += EscapedByte(raw.back());
            }
            EXPECT_EQ(expected, XMLEscape(raw)) << length << " from " << first;
        }
    }
}

TEST(XMLEscape, AttributeValuesFromTextAreEscapedTheSameWay)
{
    for (const EscapeCase& item : kEscapeCases) {
        Qor::Core::XMLAttributeValue<std::string> value;
        // Appended text must come out of GetText() already escaped.
        value.AppendText(item.raw, true);
        EXPECT_EQ(item.escaped, value.GetText()) << item.raw;
    }
}

TEST(XMLTranscodeFilter, MakesTheSameReplacementsAsXMLEscape)
{
    for (const EscapeCase& item : kEscapeCases) {
        EXPECT_EQ(item.escaped, ReadThroughFilter(item.raw)) << item.raw;
    }
}

TEST(XMLTranscodeFilter, EmptySourceEndsAtOnce)
{
    XMLTranscodeFilter<std::string> filter;
    ScriptedSource source;
    EXPECT_EQ(EOF, filter.get(source));
}

TEST(XMLTranscodeFilter, HighBytesAreNotMistakenForEndOfInput)
{
    XMLTranscodeFilter<std::string> filter;
    // As a signed char 0xff equals -1, the usual value of EOF; the filter has to hand it on as
    // 255.
    ScriptedSource source{{0xff, 'a'}};
    EXPECT_EQ(0xff, filter.get(source));
    EXPECT_EQ('a', filter.get(source));
    EXPECT_EQ(EOF, filter.get(source));
}

TEST(XMLTranscodeFilter, WouldBlockPassesThroughAndReadingResumes)
{
    const int kBlock = boost::iostreams::WOULD_BLOCK;
    XMLTranscodeFilter<std::string> filter;
    ScriptedSource source{{'a', kBlock, '&', kBlock, '<', '"', kBlock, 'b', '>'}};
    std::string text;
    int blocks = 0;
    for (int c = filter.get(source); c != EOF; c = filter.get(source)) {
        // Would-block is not the end: it is marked with "|" and the loop asks again. "&" gives
        // five characters from one read, so the second mark comes after the whole "&amp;".
        if (c == kBlock) {
            text += '|';
            ++blocks;
        } else {
            text += static_cast<char>(c);
        }
    }
    // An entity already begun is handed out whole before the source is asked again.
    EXPECT_EQ("a|&amp;|&lt;&quot;|b&gt;", text);
    EXPECT_EQ(3, blocks);
}

TEST(XMLTranscodeFilter, SpecialLastCharacterGivesWholeEntityBeforeEnd)
{
    XMLTranscodeFilter<std::string> filter;
    // The source is already exhausted while "&apos;" is being handed out; EOF may only follow its
    // last character.
    ScriptedSource source{{'x', '\''}};
    std::string text;
    for (int c = filter.get(source); c != EOF; c = filter.get(source)) {
        text += static_cast<char>(c);
    }
    EXPECT_EQ("x&apos;", text);
    EXPECT_EQ(EOF, filter.get(source));
}
