// EscapeTests.cpp - backslash escaping and the escaped string-array form.
#include "Infrastructure/QorCore/StringTools.h"

#include <gtest/gtest.h>

using namespace Qor::Core::StringTools;

namespace {

// All 32 ASCII punctuation characters, including the backslash, which is then both the separator
// and the escape character.
const char PUNCTUATION[] = "`~!@#$%^&*()-_=+<,>.?/:;\"'{[}]|\\";

struct EscapePair {
    std::string plain, escaped;
};

// Plain and escaped forms with the comma as separator.
const EscapePair COMMA_PAIRS[] = {
    {", leading", R"(\, leading)"},
    {" , WS leading", R"( \, WS leading)"},
    {"trailing ,", R"(trailing \,)"},
    {"trailing WS, ", R"(trailing WS\, )"},
    {"middle, delimitor", R"(middle\, delimitor)"},
    {", leading and trailing,", R"(\, leading and trailing\,)"},
    {", leading, middle", R"(\, leading\, middle)"},
    {"middle, trailing,", R"(middle\, trailing\,)"},
    {", all, delimitors,", R"(\, all\, delimitors\,)"},
    {" , all WS , delimitors , ", R"( \, all WS \, delimitors \, )"},
    {R"(\)", R"(\\)"},
    {R"(\,)", R"(\\\,)"},
    {R"(Today's date is 4\1, weather will be warm and sunny)", R"(Today's date is 4\\1\, weather will be warm and sunny)"},
    {"This line does not get changed at all", "This line does not get changed at all"},
};

// Escape changes its argument in place, so the text is taken by value and the caller's table entry
// stays intact.
std::string Escaped(std::string text, char separator)
{
    Escape(text, separator);
    return text;
}

std::string UnEscaped(std::string text, char separator)
{
    UnEscape(text, separator);
    return text;
}

TEST(StringToolsEscape, CommaPairsEscapeAndUnescape)
{
    for (const auto& pair : COMMA_PAIRS) {
        EXPECT_EQ(pair.escaped, Escaped(pair.plain, ','));
        EXPECT_EQ(pair.plain, UnEscaped(pair.escaped, ','));
    }
}

TEST(StringToolsEscape, EverySeparatorIsEscapedWhereverItStands)
{
    // When the separator is the backslash itself, each one must be doubled once, not once as
    // separator and again as backslash. The run of 25 separators therefore becomes 50 characters
    // for every entry.
    for (const char* p = PUNCTUATION; *p; ++p) {
        const char sep = *p;
        const std::string plain = std::string("This line does not get changed at all") + sep;
        const std::string escaped = std::string("This line does not get changed at all") + '\\' + sep;
        EXPECT_EQ(escaped, Escaped(plain, sep)) << sep;
        EXPECT_EQ(plain, UnEscaped(escaped, sep)) << sep;
        std::string run, escapedRun;
        for (int i = 0; i < 25; ++i) {
            run += sep;
            escapedRun += std::string("\\") + sep;
        }
        EXPECT_EQ(escapedRun, Escaped(run, sep)) << sep;
        EXPECT_EQ(run, UnEscaped(escapedRun, sep)) << sep;
    }
}

TEST(StringToolsEscape, EmptyAndBlankTextsStayUnchangedForEverySeparator)
{
    // Codes from 128 up are negative where char is signed, so the loop also covers separators
    // above ASCII. It starts at 1 because a separator of 0 has a rule of its own.
    for (int code = 1; code <= 254; ++code) {
        const char sep = static_cast<char>(code);
        EXPECT_EQ("", Escaped("", sep)) << code;
        if (sep != ' ') {
            EXPECT_EQ(std::string(20, ' '), UnEscaped(std::string(20, ' '), sep)) << code;
        }
    }
}

TEST(StringToolsEscape, SeparatorZeroEscapesNothing)
{
    // With separator 0 even the backslash stays single. The second text needs its explicit length
    // of 3, since a string built from the bare literal would stop at the embedded zero.
    EXPECT_EQ(R"(a\b,c)", Escaped(R"(a\b,c)", 0));
    EXPECT_EQ(std::string("a\0b", 3), Escaped(std::string("a\0b", 3), 0));
}

TEST(StringToolsEscape, UnEscapeKeepsTheCharacterAfterEachBackslashAndDropsATrailingOne)
{
    // UnEscape reads from left to right: in \\\x the first two characters give one backslash, and
    // the third is dropped in favour of the x. The character behind a backslash need not be the
    // separator, so \a\b gives ab for 'z'.
    EXPECT_EQ(R"(\)", UnEscaped(R"(\\)", ','));
    EXPECT_EQ(R"(\x)", UnEscaped(R"(\\\x)", ','));
    EXPECT_EQ("ab", UnEscaped(R"(ab\)", ','));
    EXPECT_EQ("ab", UnEscaped(R"(\a\b)", 'z'));
}

TEST(StringToolsArray, Array2StrEscapesAndJoinsAndReplacesItsOutput)
{
    // The old content shows that the output is replaced and not appended to, and an empty list has
    // to leave it empty.
    std::string out = "old";
    Array2Str({"entry one", "entry, the second", " four"}, ',', out);
    EXPECT_EQ(R"(entry one,entry\, the second, four)", out);
    Array2Str({"entry one", "entry, the second", R"(a\b)"}, ',', out);
    EXPECT_EQ(R"(entry one,entry\, the second,a\\b)", out);
    Array2Str({}, ',', out);
    EXPECT_EQ("", out);
}

TEST(StringToolsArray, Str2ArrayReadsWhatArray2StrWrote)
{
    // The second array puts backslashes at an item's end, right before the joining comma, where a
    // missing escape would merge two items. A list holding one empty item is not among them: it
    // joins to the same empty text as no items, and that text reads back as no items.
    const std::vector<std::vector<std::string>> arrays = {
        {"entry one", "entry, the second", " four"},
        {R"(a\)", "", R"(\,\\,)", ","},
        {"", ""},
    };
    for (const auto& items : arrays) {
        std::string text;
        Array2Str(items, ',', text);
        // Filled beforehand, so that items left over from before the call would show up in the
        // comparison.
        std::vector<std::string> read{"I am not empty"};
        Str2Array(text, ',', read);
        EXPECT_EQ(items, read) << text;
    }
}

struct ArrayCase {
    std::string text;
    std::vector<std::string> items;
};

// Backslashes pair up from the left. In \\\,, the first pair gives a backslash, the third escapes
// the first comma, and the last comma ends the item, leaving the items \, and an empty one. Empty
// text has no items, yet a lone comma has two.
const ArrayCase ARRAY_CASES[] = {
    {"", {}},
    {",", {"", ""}},
    {",,,", {"", "", "", ""}},
    {R"(\\)", {R"(\)"}},
    {R"(\,)", {","}},
    {R"(\\,)", {R"(\)", ""}},
    {R"(\\\,)", {R"(\,)"}},
    {R"(\\\,,)", {R"(\,)", ""}},
    {R"(\\\,\,)", {R"(\,,)"}},
    {R"(,\,)", {"", ","}},
    {R"(a\\)", {R"(a\)"}},
    {R"(a\,)", {"a,"}},
    {"a,", {"a", ""}},
    {R"(a\\,)", {R"(a\)", ""}},
    {R"(a\\\,)", {R"(a\,)"}},
    {R"(a\\\,,)", {R"(a\,)", ""}},
    {R"(a\\\,\,)", {R"(a\,,)"}},
    {R"(a,\,)", {"a", ","}},
    {R"(a\\,b)", {R"(a\)", "b"}},
    {"a,,b", {"a", "", "b"}},
    {"Some simple,stuff,5,startup.ini", {"Some simple", "stuff", "5", "startup.ini"}},
};

TEST(StringToolsArray, OddBackslashRunEscapesTheSeparatorEvenRunEndsTheItem)
{
    for (const auto& c : ARRAY_CASES) {
        std::vector<std::string> items{"I am not empty"};
        Str2Array(c.text, ',', items);
        EXPECT_EQ(c.items, items) << c.text;
    }
}

TEST(StringToolsArray, RulesHoldBehindPlainFields)
{
    const std::string prefix = "Some simple,stuff,5,startup.ini,";
    const std::vector<std::string> fields{"Some simple", "stuff", "5", "startup.ini"};
    for (const auto& c : ARRAY_CASES) {
        // Behind the prefix an empty text no longer means no items: the prefix ends in a
        // separator, so a fifth, empty item would follow, unlike the table's empty list.
        if (c.text.empty()) {
            continue;
        }
        std::vector<std::string> expected = fields;
        expected.insert(expected.end(), c.items.begin(), c.items.end());
        std::vector<std::string> items{"I am not empty"};
        Str2Array(prefix + c.text, ',', items);
        EXPECT_EQ(expected, items) << c.text;
    }
}

TEST(StringToolsArray, RunsOfSeparatorsGiveOneMoreEmptyItem)
{
    std::string text;
    for (std::size_t n = 1; n <= 24; ++n) {
        text += ',';
        std::vector<std::string> items{"I am not empty"};
        Str2Array(text, ',', items);
        // n separators bound n + 1 items, so three commas give four empty ones.
        EXPECT_EQ(std::vector<std::string>(n + 1, ""), items) << n;
    }
}

} // namespace
