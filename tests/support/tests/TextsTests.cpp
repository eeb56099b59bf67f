// TextsTests.cpp - bytes in hexadecimal, and pieces found in texts.
#include "TestSupport/Texts.h"

#include <gtest/gtest.h>

#include <string>

using TestSupport::Contains;
using TestSupport::Hex;

// Checks Hex and Contains against tables of inputs and expected results, with the failing row
// named in the message. Texts containing a NUL are built with an explicit length, since a bare
// literal would end there.
TEST(Hex, EachByteIsTwoLowerCaseDigitsWithoutSeparators)
{
    // 0x0f must keep its leading zero, and 0xff and 0x80 are negative where char is signed, so
    // they show that bytes are not sign-extended.
    const struct {
        std::string bytes;
        const char* hex;
    } cases[] = {{"", ""},
                 {std::string(1, '\0'), "00"},
                 {"\x0f\xf0", "0ff0"},
                 {"\xff\x80\x7f", "ff807f"},
                 {"Az", "417a"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.hex, Hex(c.bytes)) << c.hex;
    }
}

TEST(Contains, FindsAPieceAnywhereAndOnlyWhole)
{
    // An empty piece is found even in an empty text, while "ac" fails because its letters are not
    // adjacent in "abc".
    const struct {
        const char* text;
        const char* piece;
        bool found;
    } cases[] = {{"abc", "abc", true}, {"abc", "a", true}, {"abc", "bc", true}, {"abc", "", true},
                 {"", "", true},       {"abc", "abcd", false}, {"abc", "ac", false}, {"", "a", false},
                 {"abc", "B", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.found, Contains(c.text, c.piece)) << '"' << c.text << "\" / \"" << c.piece << '"';
    }
}

TEST(Contains, SeesPastANulByte)
{
    const std::string text("a\0b", 3);
    EXPECT_TRUE(Contains(text, std::string("\0b", 2)));
    // If the search stopped at the NUL, this piece would look empty and be found.
    EXPECT_FALSE(Contains(text, std::string("\0c", 2)));
}
