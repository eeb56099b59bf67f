// SplitJoinTests.cpp - Split and Join on narrow and wide text.
#include "WideText.h"

#include <gtest/gtest.h>

using namespace Qor::Core;
using namespace Qor::Core::StringTools;

namespace {

// Checks that Split cuts a text at each whole delimiter and that Join puts the pieces back
// together. The table gives text, delimiter and expected pieces; the Split tests and the round
// trip all loop over it, widening it with Wide for the second form. The last two tests give Join
// pieces of their own to pin down where the separator goes.
struct SplitCase {
    std::string text;
    std::string delimiter;
    std::vector<std::string> pieces;
};

// Matches are taken from the left and don't overlap: "aaa" on "aa" is cut once, giving an empty
// piece and "a". An empty delimiter cuts nothing.
const SplitCase SPLIT_CASES[] = {
    {R"(\\host\root\dir\subdir\file.ext)", R"(\)", {"", "", "host", "root", "dir", "subdir", "file.ext"}},
    {"1->2- >3->4", R"(\)", {"1->2- >3->4"}},
    {"1->2- >3->4", "->", {"1", "2- >3", "4"}},
    {"a,b", ",", {"a", "b"}},
    {"a,,b", ",", {"a", "", "b"}},
    {"a,b,", ",", {"a", "b", ""}},
    {",", ",", {"", ""}},
    {"", ",", {""}},
    {"a->->b", "->", {"a", "", "b"}},
    {"aaa", "aa", {"", "a"}},
    {"abc", "", {"abc"}},
};

TEST(StringToolsSplit, CutsAtEveryWholeDelimiterKeepingEmptyPieces)
{
    for (const auto& c : SPLIT_CASES) {
        // The vector starts filled, so a Split that appended to old content instead of replacing
        // it would fail.
        std::vector<std::string> pieces{"left", "over"};
        EXPECT_EQ(static_cast<int>(c.pieces.size()), Split(c.text, c.delimiter, pieces)) << c.text;
        EXPECT_EQ(c.pieces, pieces) << c.text << " on " << c.delimiter;
    }
}

TEST(StringToolsSplit, WideFormGivesTheSamePieces)
{
    for (const auto& c : SPLIT_CASES) {
        std::vector<TUnicodeStr> pieces{L"left", L"over"};
        EXPECT_EQ(static_cast<int>(c.pieces.size()), Split(Wide(c.text), Wide(c.delimiter), pieces)) << c.text;
        EXPECT_EQ(Wide(c.pieces), pieces) << c.text << " on " << c.delimiter;
    }
}

TEST(StringToolsJoin, JoiningTheSplitPiecesWithTheDelimiterGivesTheTextBack)
{
    for (const auto& c : SPLIT_CASES) {
        // With an empty delimiter the text was never cut, so there is no cut to undo.
        if (c.delimiter.empty()) {
            continue;
        }
        std::vector<std::string> pieces;
        Split(c.text, c.delimiter, pieces);
        EXPECT_EQ(c.text, Join(pieces, c.delimiter));
        std::vector<TUnicodeStr> widePieces;
        Split(Wide(c.text), Wide(c.delimiter), widePieces);
        EXPECT_EQ(Wide(c.text), Join(widePieces, Wide(c.delimiter)));
    }
}

TEST(StringToolsJoin, SeparatorGoesOnlyBetweenNeighbours)
{
    const std::vector<std::string> pieces{"1", "2- >3", "4"};
    EXPECT_EQ("1 => 2- >3 => 4", Join(pieces, " => "));
    // Without a separator argument the pieces are run together. The "- >" inside the second piece
    // stays as it is.
    EXPECT_EQ("12- >34", Join(pieces));
    EXPECT_EQ(L"1 => 2- >3 => 4", Join(Wide(pieces), L" => "));
    EXPECT_EQ(L"12- >34", Join(Wide(pieces)));
}

TEST(StringToolsJoin, NoPiecesGiveEmptyTextAndOnePieceItself)
{
    // Zero or one piece has no neighbours, so the comma must not appear in the result.
    EXPECT_EQ("", Join(std::vector<std::string>{}, ","));
    EXPECT_EQ("only", Join(std::vector<std::string>{"only"}, ","));
    EXPECT_EQ(L"", Join(std::vector<TUnicodeStr>{}, L","));
    EXPECT_EQ(L"only", Join(std::vector<TUnicodeStr>{L"only"}, L","));
}

} // namespace
