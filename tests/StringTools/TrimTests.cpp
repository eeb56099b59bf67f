// TrimTests.cpp - TrimStart, TrimEnd and TrimWS on narrow and wide text.
#include "WideText.h"

#include <gtest/gtest.h>

using namespace Qor::Core;
using namespace Qor::Core::StringTools;

namespace {

// Checks the trimming functions on narrow text and, through Wide, on the same text widened. One
// table, built with Spaces for the long runs, feeds the TrimWS test; a smaller one lists the
// results of TrimStart and TrimEnd side by side. The final test covers bytes outside ASCII, which
// the tables leave out, on narrow text only.
std::string Spaces(std::size_t count) { return std::string(count, ' '); }

struct TrimCase {
    std::string text;
    std::string trimmed;
};

const std::vector<TrimCase>& TrimCases()
{
    // Static, so the rows are built on the first call and the returned reference stays valid
    // afterwards. The "\v\f" row makes vertical tab and form feed count as whitespace too, beside
    // space, tab, line feed and carriage return.
    static const std::vector<TrimCase> cases = {
        // no whitespace at the ends
        {"1239081234980", "1239081234980"},
        {"qwerty0123uiopas;dfg4567hjkl'zxcv]bnm89qwertyui0123opasdfgh4567jklz;xcvbnmq'wer89tyuiopasdfghjklzxv",
         "qwerty0123uiopas;dfg4567hjkl'zxcv]bnm89qwertyui0123opasdfgh4567jklz;xcvbnmq'wer89tyuiopasdfghjklzxv"},
        {"", ""}, {"g", "g"}, {"ef", "ef"}, {"_0y", "_0y"}, {"[r$d", "[r$d"}, {"abcde", "abcde"}, {"123456", "123456"},
        // whitespace only
        {" ", ""}, {"\t", ""}, {"\n", ""}, {"\r", ""}, {" \r", ""}, {"\n ", ""}, {"   \t   ", ""},
        {Spaces(21) + "\n   \t", ""},
        {"\n\n\n\n\n\n\r\t\n" + Spaces(21) + "\n   \t ", ""},
        {"\v\f", ""},
        // leading whitespace
        {"\tas/mvalkaslvjaoigawo", "as/mvalkaslvjaoigawo"},
        {"\nas/mvalkaslvjaoigawo", "as/mvalkaslvjaoigawo"},
        {"\ras/mvalkaslvjaoigawo", "as/mvalkaslvjaoigawo"},
        {" as/mvalkaslvjaoigawo", "as/mvalkaslvjaoigawo"},
        {"  lkajsafdlkjafd", "lkajsafdlkjafd"},
        {"   \r-230-kn21';sdf", "-230-kn21';sdf"},
        {"    l;kmasv.,lksjdsfsd", "l;kmasv.,lksjdsfsd"},
        {" \t    lkasjdflkasd", "lkasjdflkasd"},
        {"      asdfasdfdl,.,", "asdfasdfdl,.,"},
        {"   \n    asdlfkj,.mblkxcvb", "asdlfkj,.mblkxcvb"},
        // trailing whitespace
        {"asdf ", "asdf"}, {"asdf\t", "asdf"}, {"asdf\r", "asdf"}, {"asdf\n", "asdf"},
        {"0-i-0  ", "0-i-0"},
        {",.mxcvblm   \n", ",.mxcvblm"},
        {"kln89()*;l32    ", "kln89()*;l32"},
        {".,msdfljds   \t  ", ".,msdfljds"},
        {"09';LKMASV90M  \r    ", "09';LKMASV90M"},
        {"L:KMlkmsvasvm90234LKM(32" + Spaces(7), "L:KMlkmsvasvm90234LKM(32"},
        {"alkmsadvklmmljd" + Spaces(8), "alkmsadvklmmljd"},
        {"';dlfgblkmJ';IOJM\r" + Spaces(9), "';dlfgblkmJ';IOJM"},
        // both ends
        {" a ", "a"}, {"\ta\n", "a"}, {"  4235lk ", "4235lk"}, {"\t  \nabcdefg\n  \r", "abcdefg"},
        {Spaces(49) + "()*&*()#" + Spaces(24), "()*&*()#"},
        // inner whitespace stays
        {"g b", "g b"}, {" syx\r95b", "syx\r95b"}, {"\ta\tb\t", "a\tb"},
        {"*();d\t\t\t    xy", "*();d\t\t\t    xy"},
        {Spaces(34) + "ads" + Spaces(24) + "ads" + Spaces(20), "ads" + Spaces(24) + "ads"},
    };
    return cases;
}

TEST(StringToolsTrim, TrimWSRemovesWhitespaceAtBothEndsOnly)
{
    for (const auto& c : TrimCases()) {
        EXPECT_EQ(c.trimmed, TrimWS(c.text)) << '"' << c.text << '"';
        // Both the input and the expected text are widened, so the wide form must agree with the
        // narrow one row by row.
        EXPECT_EQ(Wide(c.trimmed), TrimWS(Wide(c.text))) << '"' << c.text << '"';
    }
}

TEST(StringToolsTrim, TrimStartAndTrimEndEachRemoveOneSide)
{
    // One text with both one-sided results: "\ta\tb\t" loses only its first tab in start and only
    // its last in end, and the inner tab stays in both. For a text of whitespace alone, either
    // side removes everything.
    struct Case {
        std::string text, start, end;
    };
    const Case cases[] = {
        {"", "", ""},
        {" ", "", ""},
        {"\n\n\r\t  \t ", "", ""},
        {"  asdf \t", "asdf \t", "  asdf"},
        {"\ta\tb\t", "a\tb\t", "\ta\tb"},
        {"x", "x", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.start, TrimStart(c.text)) << '"' << c.text << '"';
        EXPECT_EQ(c.end, TrimEnd(c.text)) << '"' << c.text << '"';
        EXPECT_EQ(Wide(c.start), TrimStart(Wide(c.text))) << '"' << c.text << '"';
        EXPECT_EQ(Wide(c.end), TrimEnd(Wide(c.text))) << '"' << c.text << '"';
    }
}

TEST(StringToolsTrim, BytesAboveAsciiAreNotWhitespace)
{
    // 0xA0 is the no-break space in Latin-1, and as a char it is negative where char is signed, so
    // a whitespace test that depends on the locale or the sign could go wrong here. The "x" also
    // ends the first hex escape; a letter from a to f would be read as part of it.
    const std::string text = "\xA0x\xA0";
    EXPECT_EQ(text, TrimWS(text));
}

} // namespace
