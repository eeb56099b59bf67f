// LineBreaksTests.cpp - wrapping text into lines at whitespace.
#include "WideText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qor::Core;
using namespace Qor::Core::StringTools;

namespace {

// Checks how LineBreaks wraps text at whitespace, with one table serving the narrow and the wide
// forms. Each row holds a text, a width and the expected lines. The first test runs every row as
// it stands and again widened by Wide, leaving the break character at its default, a line feed.
// The second passes a break character of its own.
struct WrapCase {
    std::string text;
    uint64 width;
    std::string wrapped;
};

const std::vector<WrapCase>& WrapCases()
{
    // The separators here are a space, a line feed, a tab and a carriage return, so these rows
    // show each of them giving way to the break. At width 2 "is" fits exactly, yet nothing fits
    // beside it.
    const std::string words = "This line\nis\tbroken into\rwords";
    const std::string oneWordPerLine = "This\nline\nis\nbroken\ninto\nwords";
    // A line may fill the width exactly: "since it lacks whitespace" has 25 characters at width
    // 25. The 32-character word before it is longer, so it stands alone and uncut.
    static const std::vector<WrapCase> cases = {
        {"", 60, ""},
        {"This line doesn't need breaks", 45, "This line doesn't need breaks"},
        {"This line breaks --><-- there, not!", 20, "This line breaks\n--><-- there, not!"},
        {"This line breaks --> <-- there!", 21, "This line breaks -->\n<-- there!"},
        {"This line breaks -->\t<-- there!", 21, "This line breaks -->\n<-- there!"},
        {"This line breaks -->\r<-- there!", 21, "This line breaks -->\n<-- there!"},
        {"This line breaks -->\n<-- there!", 21, "This line breaks -->\n<-- there!"},
        {"This_line_breaks_after_it_should since it lacks whitespace", 25,
         "This_line_breaks_after_it_should\nsince it lacks whitespace"},
        {words, 0, oneWordPerLine},
        {words, 1, oneWordPerLine},
        {words, 2, oneWordPerLine},
        {"This line is broken down into two word pairs", 11, "This line\nis broken\ndown into\ntwo word\npairs"},
        {std::string(46, ' ') + "\t\n\r" + std::string(6, ' '), 60, ""},
        {std::string(58, ' '), 10, ""},
        // a text no longer than the width is only trimmed
        {"  ab cd  ", 9, "ab cd"},
        {"  ab cd  ", std::numeric_limits<uint64>::max(), "ab cd"},
        // whitespace after a long word is skipped whole
        {"abcdef   \t  gh", 3, "abcdef\ngh"},
    };
    return cases;
}

TEST(StringToolsLineBreaks, BreaksAtWhitespaceAndNeverInsideAWord)
{
    for (const auto& c : WrapCases()) {
        EXPECT_EQ(c.wrapped, LineBreaks(c.text, c.width)) << '"' << c.text << "\" at " << c.width;
        EXPECT_EQ(Wide(c.wrapped), LineBreaks(Wide(c.text), c.width)) << '"' << c.text << "\" at " << c.width;
    }
}

TEST(StringToolsLineBreaks, UsesTheGivenBreakCharacter)
{
    // "This line" takes 9 of the 11 columns and " is" would make 12, so the break falls before
    // "is".
    EXPECT_EQ("This line|is broken|down into|two word|pairs",
              LineBreaks("This line is broken down into two word pairs", 11, '|'));
    EXPECT_EQ(L"This line|is broken|down into|two word|pairs",
              LineBreaks(L"This line is broken down into two word pairs", 11, L'|'));
}

} // namespace
