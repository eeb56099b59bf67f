// CaseTests.cpp - UpCase, DownCase and ToBool on narrow and wide text.
#include "WideText.h"

#include <gtest/gtest.h>

using namespace Qor::Core;
using namespace Qor::Core::StringTools;

namespace {

// Each row is checked four times, in both directions and as narrow and wide text, with the wide
// expectation made from the narrow one by Wide.
struct CaseCase {
    std::string text, upper, lower;
};

// The fourth row mixes digits, punctuation, runs of blanks and a tab between letters, to show that
// only the letters change. The first two rows include texts already in the target case.
const CaseCase CASE_CASES[] = {
    {"abc", "ABC", "abc"},
    {"ABC", "ABC", "abc"},
    {"AbCdEfghijKl", "ABCDEFGHIJKL", "abcdefghijkl"},
    {"  *gI$n,9  g9G\t45rRrR  ", "  *GI$N,9  G9G\t45RRRR  ", "  *gi$n,9  g9g\t45rrrr  "},
    {"", "", ""},
    {"    ", "    ", "    "},
};

TEST(StringToolsCase, ChangesLettersOnlyAndKeepsTheLength)
{
    for (const auto& c : CASE_CASES) {
        EXPECT_EQ(c.upper, UpCase(c.text));
        EXPECT_EQ(c.lower, DownCase(c.text));
        EXPECT_EQ(Wide(c.upper), UpCase(Wide(c.text)));
        EXPECT_EQ(Wide(c.lower), DownCase(Wide(c.text)));
    }
}

TEST(StringToolsCase, BytesAboveAsciiPassUnchanged)
{
    // Such bytes are negative as char; they must reach toupper/tolower as unsigned char.
    const std::string text = "a\xE9\xFF";
    // In the "C" locale that a program starts with, 0xE9 and 0xFF are not letters, so only the
    // leading 'a' changes.
    EXPECT_EQ("A\xE9\xFF", UpCase(text));
    EXPECT_EQ("a\xE9\xFF", DownCase(text));
}

TEST(StringToolsToBool, TrueOnlyForOneTAndTrueInAnyCase)
{
    struct Case {
        std::string text;
        bool value;
    };
    // The whole text has to match: "11" and "tru" are false although they begin like a true value
    // or are part of one, and surrounding blanks are not trimmed.
    const Case cases[] = {
        {"TRUE", true}, {"True", true}, {"true", true}, {"t", true}, {"T", true}, {"1", true},
        {"false", false}, {"0", false}, {"", false}, {" true", false}, {"true ", false},
        {"yes", false}, {"tru", false}, {"11", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, ToBool(c.text)) << '"' << c.text << '"';
        EXPECT_EQ(c.value, ToBool(Wide(c.text))) << '"' << c.text << '"';
    }
}

} // namespace
