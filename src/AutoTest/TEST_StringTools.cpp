// TEST_StringTools.cpp - the string-tools self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_StringTools.h"

#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/StringTools.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace Qor::Core::StringTools;
using Qor::Core::TestEquals;

namespace {

// The names the failure texts spell.
typedef std::uint8_t uint8;
// The lowest 32-bit value cannot be written as one plain int literal: 2147483648 does not fit an
// int, and the minus sign is applied only afterwards. The ToInt and ToLong checks use this
// constant instead.
constexpr std::int32_t int32MIN = INT32_MIN;

// The separators that the escaping tests try on texts, each as itself, after a text and in a run.
const char kPunctuation[] = "`~!@#$%^&*()-_=+<,>.?/:;\"'{[}]|\\";

// Texts and their forms escaped with the comma.
struct EscapedPair {
    // TestEscape turns this form into the other; TestUnEscape goes the opposite way, so each row
    // has to hold in both directions.
    const char* plain;
    const char* escaped;
};

// A backslash goes before every comma and before every backslash; all else, blanks included,
// stays. A backslash followed by a comma, two characters, therefore becomes four. The last row
// shows that a backslash is doubled even where no separator is next to it.
const EscapedPair kCommaPairs[] = {
    {", leading", "\\, leading"},
    {" , WS leading", " \\, WS leading"},
    {"trailing ,", "trailing \\,"},
    {"trailing WS, ", "trailing WS\\, "},
    {"middle, delimitor", "middle\\, delimitor"},
    {", leading and trailing,", "\\, leading and trailing\\,"},
    {", leading, middle", "\\, leading\\, middle"},
    {"middle, trailing,", "middle\\, trailing\\,"},
    {", all, delimitors,", "\\, all\\, delimitors\\,"},
    {" , all WS , delimitors , ", " \\, all WS \\, delimitors \\, "},
    {"\\", "\\\\"},
    {"\\,", "\\\\\\,"},
    {"Today's date is 4\\1, weather will be warm and sunny", "Today's date is 4\\\\1\\, weather will be warm and sunny"},
};

// A text that holds neither a separator nor a backslash.
const char kUnchanged[] = "This line does not get changed at all";

// The plain and escaped forms of the three texts tried with one separator: `step` 0 sets both to
// the unchanged text, 1 appends the separator to what step 0 left, 2 makes a run of 25 separators.
void SeparatorTexts(char separator, int step, std::string& plain, std::string& escaped)
{
    // The steps must run in the order 0, 1, 2 on the same two strings. The callers convert one of
    // them in place between steps, which does no harm after step 0 because that text has nothing
    // to escape, so both strings still hold it when step 1 appends.
    if (step == 0) {
        plain = kUnchanged;
        escaped = plain;
    } else if (step == 1) {
        // With the comma, the plain text ends in "at all," and the escaped one has a backslash
        // before that comma. When the separator is the backslash itself, the same two pushes give
        // a doubled backslash, which is its escaped form.
        plain.push_back(separator);
        escaped.push_back('\\');
        escaped.push_back(separator);
    } else {
        // A run of 25 separators becomes 50 characters, a backslash before each one. Assigning
        // replaces the text of step 1.
        plain.assign(25, separator);
        // This string still holds the step 1 text and is filled by appending, so it has to be
        // emptied first.
        escaped.clear();
        for (int i = 0; i < 25; ++i) {
            escaped.push_back('\\');
            escaped.push_back(separator);
        }
    }
}

// Inputs of Str2Array with the comma and their one or two pieces; `countFirst` checks the number
// of pieces before the pieces. The first eight also serve as tails behind plain fields.
struct Str2ArrayCase {
    const char* input;
    // An empty string is a real, empty piece, while null means that there is no second piece. The
    // first entry must not be null, since a std::string is built from it.
    const char* pieces[2]; // the second null for one piece
    // May be set only on rows with two pieces, because the check in TestStr2Array compares the
    // size with the fixed number 2.
    bool countFirst;

    std::vector<std::string> Pieces() const
    {
        // Starts with one copy of the first piece, so the result holds one or two strings, even
        // where a piece is empty.
        std::vector<std::string> all(1, pieces[0]);
        if (pieces[1] != nullptr) {
            all.push_back(pieces[1]);
        }
        return all;
    }
};

// A backslash makes the next character literal, and a bare comma separates. Three backslashes and
// two commas read as an escaped backslash, an escaped comma and a separator, giving a backslash
// with a comma, then an empty piece. Rows nine to sixteen repeat the first eight in the same order
// with an "a" in front.
const Str2ArrayCase kStr2ArrayCases[] = {
    {"\\\\", {"\\", nullptr}, false},
    {"\\,", {",", nullptr}, false},
    {",", {"", ""}, false},
    {"\\\\,", {"\\", ""}, true},
    {"\\\\\\,", {"\\,", nullptr}, false},
    {"\\\\\\,,", {"\\,", ""}, false},
    {"\\\\\\,\\,", {"\\,,", nullptr}, false},
    {",\\,", {"", ","}, false},
    {"a\\\\", {"a\\", nullptr}, false},
    {"a\\,", {"a,", nullptr}, false},
    {"a,", {"a", ""}, false},
    {"a\\\\,", {"a\\", ""}, true},
    {"a\\\\\\,", {"a\\,", nullptr}, false},
    {"a\\\\\\,,", {"a\\,", ""}, false},
    {"a\\\\\\,\\,", {"a\\,,", nullptr}, false},
    {"a,\\,", {"a", ","}, false},
};
// Counts the rows at the front of the table that start without the "a". A row added to or taken
// from that block needs this number changed too, and the block has to stay first.
const std::size_t kStr2ArrayTails = 8;

} // namespace

TEST_StringTools::TEST_StringTools() : TestSuite("StringTools Tests")
{
    typedef Qor::Core::TestMethod<TEST_StringTools> Method;
    // The tests need a shared pointer to the suite but must not own it: the supplied deleter is
    // called in place of `delete` when the last copy goes.
    const boost::shared_ptr<TEST_StringTools> self(this, Qor::Core::NoDelete());
    // Each test is listed by name, member function and suite pointer. A new test method has to be
    // added to this list as well as to the class.
    AddTest(boost::shared_ptr<Method>(new Method("TestTrimWS", &TEST_StringTools::TestTrimWS, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestUpCase", &TEST_StringTools::TestUpCase, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestDownCase", &TEST_StringTools::TestDownCase, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestLineBreaks", &TEST_StringTools::TestLineBreaks, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestEscape", &TEST_StringTools::TestEscape, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestUnEscape", &TEST_StringTools::TestUnEscape, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestArray2Str", &TEST_StringTools::TestArray2Str, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestStr2Array", &TEST_StringTools::TestStr2Array, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestConversion", &TEST_StringTools::TestConversion, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestSplitJoin", &TEST_StringTools::TestSplitJoin, self)));
}

TEST_StringTools::~TEST_StringTools() = default;

// Each group runs the same inputs twice, first as narrow text and then as TUnicodeStr, so that
// both forms of TrimWS are held to the same results. A case added to one half belongs in the other
// too.
void TEST_StringTools::TestTrimWS()
{
    // Text with no blanks at either end must come back unchanged, from the empty string and a
    // single character up to a long run of mixed letters, digits and punctuation.
    TEST_CHECK( TrimWS( "1239081234980" ) == "1239081234980" );
    TEST_CHECK( TrimWS( "k;ss8l72bss7yd2dnbpmshdrcrbfcc4jcncekd699'ohsuougnvhr1bq]mwlund5's76nbvtu2ses;el1gbgsb1r4r5jr3jb8rh" ) == "k;ss8l72bss7yd2dnbpmshdrcrbfcc4jcncekd699'ohsuougnvhr1bq]mwlund5's76nbvtu2ses;el1gbgsb1r4r5jr3jb8rh" );

    TEST_CHECK( TrimWS( "" ) == "" );
    TEST_CHECK( TrimWS( "g" ) == "g" );
    TEST_CHECK( TrimWS( "ef" ) == "ef" );
    TEST_CHECK( TrimWS( "_0y" ) == "_0y" );
    TEST_CHECK( TrimWS( "[r$d" ) == "[r$d" );
    TEST_CHECK( TrimWS( "abcde" ) == "abcde" );
    TEST_CHECK( TrimWS( "123456" ) == "123456" );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"" ) ) == Qor::Core::TUnicodeStr( L"" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"g" ) ) == Qor::Core::TUnicodeStr( L"g" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"ef" ) ) == Qor::Core::TUnicodeStr( L"ef" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"_0y" ) ) == Qor::Core::TUnicodeStr( L"_0y" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"[r$d" ) ) == Qor::Core::TUnicodeStr( L"[r$d" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"abcde" ) ) == Qor::Core::TUnicodeStr( L"abcde" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"123456" ) ) == Qor::Core::TUnicodeStr( L"123456" ) );

    // Text made up solely of blanks, tabs, line feeds and carriage returns trims to the empty
    // string. This is the case where a scan from the front meets no character to stop at.
    TEST_CHECK( TrimWS( " " ) == "" );
    TEST_CHECK( TrimWS( "\t" ) == "" );
    TEST_CHECK( TrimWS( "\n" ) == "" );
    TEST_CHECK( TrimWS( "\r" ) == "" );
    TEST_CHECK( TrimWS( " \r" ) == "" );
    TEST_CHECK( TrimWS( "\n " ) == "" );
    TEST_CHECK( TrimWS( "   \t   " ) == "" );
    TEST_CHECK( TrimWS( "                     \n   \t" ) == "" );
    TEST_CHECK( TrimWS( "\n\n\n\n\n\n\r\t\n                     \n   \t " ) == "" );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L" " ) ) == Qor::Core::TUnicodeStr( L"" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"\t" ) ) == Qor::Core::TUnicodeStr( L"" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"\n" ) ) == Qor::Core::TUnicodeStr( L"" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"\r" ) ) == Qor::Core::TUnicodeStr( L"" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L" \r" ) ) == Qor::Core::TUnicodeStr( L"" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"\n " ) ) == Qor::Core::TUnicodeStr( L"" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"   \t   " ) ) == Qor::Core::TUnicodeStr( L"" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"                     \n   \t" ) ) == Qor::Core::TUnicodeStr( L"" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"\n\n\n\n\n\n\r\t\n                     \n   \t " ) ) == Qor::Core::TUnicodeStr( L"" ) );

    // Blanks at the front only. The cases mix kinds, such as three spaces and a carriage return
    // before "-230-kn21", so trimming must go on across a change of blank character.
    TEST_CHECK( TrimWS( "\tas/mvalkaslvjaoigawo" ) == "as/mvalkaslvjaoigawo" );
    TEST_CHECK( TrimWS( "\nas/mvalkaslvjaoigawo" ) == "as/mvalkaslvjaoigawo" );
    TEST_CHECK( TrimWS( "\ras/mvalkaslvjaoigawo" ) == "as/mvalkaslvjaoigawo" );
    TEST_CHECK( TrimWS( " as/mvalkaslvjaoigawo" ) == "as/mvalkaslvjaoigawo" );
    TEST_CHECK( TrimWS( "  lkajsafdlkjafd" ) == "lkajsafdlkjafd" );
    TEST_CHECK( TrimWS( "   \r-230-kn21';sdf" ) == "-230-kn21';sdf" );
    TEST_CHECK( TrimWS( "    l;kmasv.,lksjdsfsd" ) == "l;kmasv.,lksjdsfsd" );
    TEST_CHECK( TrimWS( " \t    lkasjdflkasd" ) == "lkasjdflkasd" );
    TEST_CHECK( TrimWS( "      asdfasdfdl,.," ) == "asdfasdfdl,.," );
    TEST_CHECK( TrimWS( "   \n    asdlfkj,.mblkxcvb" ) == "asdlfkj,.mblkxcvb" );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"\tas/mvalkaslvjaoigawo" ) ) == Qor::Core::TUnicodeStr( L"as/mvalkaslvjaoigawo" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"\nas/mvalkaslvjaoigawo" ) ) == Qor::Core::TUnicodeStr( L"as/mvalkaslvjaoigawo" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"\ras/mvalkaslvjaoigawo" ) ) == Qor::Core::TUnicodeStr( L"as/mvalkaslvjaoigawo" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L" as/mvalkaslvjaoigawo" ) ) == Qor::Core::TUnicodeStr( L"as/mvalkaslvjaoigawo" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"  lkajsafdlkjafd" ) ) == Qor::Core::TUnicodeStr( L"lkajsafdlkjafd" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"   \r-230-kn21';sdf" ) ) == Qor::Core::TUnicodeStr( L"-230-kn21';sdf" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"    l;kmasv.,lksjdsfsd" ) ) == Qor::Core::TUnicodeStr( L"l;kmasv.,lksjdsfsd" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L" \t    lkasjdflkasd" ) ) == Qor::Core::TUnicodeStr( L"lkasjdflkasd" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"      asdfasdfdl,.," ) ) == Qor::Core::TUnicodeStr( L"asdfasdfdl,.," ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"   \n    asdlfkj,.mblkxcvb" ) ) == Qor::Core::TUnicodeStr( L"asdlfkj,.mblkxcvb" ) );

    // Blanks at the end only, again in mixed runs such as two spaces, a carriage return and four
    // more spaces after "09';LKMASV90M".
    TEST_CHECK( TrimWS( "asdf " ) == "asdf" );
    TEST_CHECK( TrimWS( "asdf\t" ) == "asdf" );
    TEST_CHECK( TrimWS( "asdf\r" ) == "asdf" );
    TEST_CHECK( TrimWS( "asdf\n" ) == "asdf" );
    TEST_CHECK( TrimWS( "0-i-0  " ) == "0-i-0" );
    TEST_CHECK( TrimWS( ",.mxcvblm   \n" ) == ",.mxcvblm" );
    TEST_CHECK( TrimWS( "kln89()*;l32    " ) == "kln89()*;l32" );
    TEST_CHECK( TrimWS( ".,msdfljds   \t  " ) == ".,msdfljds" );
    TEST_CHECK( TrimWS( "09';LKMASV90M  \r    " ) == "09';LKMASV90M" );
    TEST_CHECK( TrimWS( "L:KMlkmsvasvm90234LKM(32       " ) == "L:KMlkmsvasvm90234LKM(32" );
    TEST_CHECK( TrimWS( "alkmsadvklmmljd        " ) == "alkmsadvklmmljd" );
    TEST_CHECK( TrimWS( "';dlfgblkmJ';IOJM\r         " ) == "';dlfgblkmJ';IOJM" );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"asdf " ) ) == Qor::Core::TUnicodeStr( L"asdf" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"asdf\t" ) ) == Qor::Core::TUnicodeStr( L"asdf" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"asdf\r" ) ) == Qor::Core::TUnicodeStr( L"asdf" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"asdf\n" ) ) == Qor::Core::TUnicodeStr( L"asdf" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"0-i-0  " ) ) == Qor::Core::TUnicodeStr( L"0-i-0" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L",.mxcvblm   \n" ) ) == Qor::Core::TUnicodeStr( L",.mxcvblm" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"kln89()*;l32    " ) ) == Qor::Core::TUnicodeStr( L"kln89()*;l32" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L".,msdfljds   \t  " ) ) == Qor::Core::TUnicodeStr( L".,msdfljds" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"09';LKMASV90M  \r    " ) ) == Qor::Core::TUnicodeStr( L"09';LKMASV90M" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"L:KMlkmsvasvm90234LKM(32       " ) ) == Qor::Core::TUnicodeStr( L"L:KMlkmsvasvm90234LKM(32" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"alkmsadvklmmljd        " ) ) == Qor::Core::TUnicodeStr( L"alkmsadvklmmljd" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"';dlfgblkmJ';IOJM\r         " ) ) == Qor::Core::TUnicodeStr( L"';dlfgblkmJ';IOJM" ) );

    // Blanks on both sides, with different characters and different counts at each end, so the two
    // ends have to be trimmed independently.
    TEST_CHECK( TrimWS( " a " ) == "a" );
    TEST_CHECK( TrimWS( "\ta\n" ) == "a" );
    TEST_CHECK( TrimWS( "  4235lk " ) == "4235lk" );
    TEST_CHECK( TrimWS( "\t  \nabcdefg\n  \r" ) == "abcdefg" );
    TEST_CHECK( TrimWS( "                                                 ()*&*()#                        " ) == "()*&*()#" );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L" a " ) ) == Qor::Core::TUnicodeStr( L"a" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"\ta\n" ) ) == Qor::Core::TUnicodeStr( L"a" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"  4235lk " ) ) == Qor::Core::TUnicodeStr( L"4235lk" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"\t  \nabcdefg\n  \r" ) ) == Qor::Core::TUnicodeStr( L"abcdefg" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"                                                 ()*&*()#                        " ) ) == Qor::Core::TUnicodeStr( L"()*&*()#" ) );

    // Blanks between other characters must survive. Of the three tabs around a and b, the outer
    // two go and the middle one stays; a long inner run of spaces keeps its full length.
    TEST_CHECK( TrimWS( "g b" ) == "g b" );
    TEST_CHECK( TrimWS( " syx\r95b" ) == "syx\r95b" );
    TEST_CHECK( TrimWS( "\ta\tb\t" ) == "a\tb" );
    TEST_CHECK( TrimWS( "*();d\t\t\t    xy" ) == "*();d\t\t\t    xy" );
    TEST_CHECK( TrimWS( "                                  ads                        ads                    " ) == "ads                        ads" );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"g b" ) ) == Qor::Core::TUnicodeStr( L"g b" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L" syx\r95b" ) ) == Qor::Core::TUnicodeStr( L"syx\r95b" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"\ta\tb\t" ) ) == Qor::Core::TUnicodeStr( L"a\tb" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"*();d\t\t\t    xy" ) ) == Qor::Core::TUnicodeStr( L"*();d\t\t\t    xy" ) );
    TEST_CHECK( TrimWS( Qor::Core::TUnicodeStr( L"                                  ads                        ads                    " ) ) == Qor::Core::TUnicodeStr( L"ads                        ads" ) );
}

// Only letters change. Digits, punctuation, tabs and the blanks at both ends have to stay in
// place, so "  *gI$n,9" becomes "  *GI$N,9"; upper-case input and the empty string come back as
// they were.
void TEST_StringTools::TestUpCase()
{
    TEST_CHECK( UpCase( "abc" ) == "ABC" );
    TEST_CHECK( UpCase( "ABC" ) == "ABC" );
    TEST_CHECK( UpCase( "AbCdEfghijKl") == "ABCDEFGHIJKL" );
    TEST_CHECK( UpCase( "  *gI$n,9  g9G\t45rRrR  " ) == "  *GI$N,9  G9G\t45RRRR  " );
    TEST_CHECK( UpCase( "" ) == "" );
    TEST_CHECK( UpCase( "    " ) == "    " );
    TEST_CHECK( UpCase( Qor::Core::TUnicodeStr( L"abc" ) ) == Qor::Core::TUnicodeStr( L"ABC" ) );
    TEST_CHECK( UpCase( Qor::Core::TUnicodeStr( L"ABC" ) ) == Qor::Core::TUnicodeStr( L"ABC" ) );
    TEST_CHECK( UpCase( Qor::Core::TUnicodeStr( L"AbCdEfghijKl" ) ) == Qor::Core::TUnicodeStr( L"ABCDEFGHIJKL" ) );
    TEST_CHECK( UpCase( Qor::Core::TUnicodeStr( L"  *gI$n,9  g9G\t45rRrR  " ) ) == Qor::Core::TUnicodeStr( L"  *GI$N,9  G9G\t45RRRR  " ) );
    TEST_CHECK( UpCase( Qor::Core::TUnicodeStr( L"" ) ) == Qor::Core::TUnicodeStr( L"" ) );
    TEST_CHECK( UpCase( Qor::Core::TUnicodeStr( L"    ") ) == Qor::Core::TUnicodeStr( L"    " ) );
}

// The mirror of TestUpCase on the same inputs: here "ABC" changes and "abc" stays, and the mixed
// text must again keep its blanks, digits and punctuation.
void TEST_StringTools::TestDownCase()
{
    TEST_CHECK( DownCase( "abc" ) == "abc" );
    TEST_CHECK( DownCase( "ABC" ) == "abc" );
    TEST_CHECK( DownCase( "AbCdEfghijKl" ) == "abcdefghijkl" );
    TEST_CHECK( DownCase( "  *gI$n,9  g9G\t45rRrR  " ) == "  *gi$n,9  g9g\t45rrrr  " );
    TEST_CHECK( DownCase( "" ) == "" );
    TEST_CHECK( DownCase( "    " ) == "    " );
    TEST_CHECK( DownCase( Qor::Core::TUnicodeStr( L"abc" ) ) == Qor::Core::TUnicodeStr( L"abc" ) );
    TEST_CHECK( DownCase( Qor::Core::TUnicodeStr( L"ABC" ) ) == Qor::Core::TUnicodeStr( L"abc" ) );
    TEST_CHECK( DownCase( Qor::Core::TUnicodeStr( L"AbCdEfghijKl" ) ) == Qor::Core::TUnicodeStr( L"abcdefghijkl" ) );
    TEST_CHECK( DownCase( Qor::Core::TUnicodeStr( L"  *gI$n,9  g9G\t45rRrR  " ) ) == Qor::Core::TUnicodeStr( L"  *gi$n,9  g9g\t45rrrr  " ) );
    TEST_CHECK( DownCase( Qor::Core::TUnicodeStr( L"" ) ) == Qor::Core::TUnicodeStr( L"" ) );
    TEST_CHECK( DownCase( Qor::Core::TUnicodeStr( L"    " ) ) == Qor::Core::TUnicodeStr( L"    " ) );
}

void TEST_StringTools::TestLineBreaks()
{
    // The second argument is the longest line allowed, in characters. Empty text gives empty text,
    // and a text shorter than the limit gets no break.
    TEST_CHECK( LineBreaks( "", 60 ) == "" );
    TEST_CHECK( LineBreaks( "This line doesn't need breaks", 45 ) == "This line doesn't need breaks" );
    // "This line breaks" has 16 characters, and a blank with the next 6-character word would make
    // 23, over the limit of 20. The break replaces the blank, and the remaining 18 characters fit
    // on the second line.
    TEST_CHECK( LineBreaks( "This line breaks --><-- there, not!", 20 ) == "This line breaks\n--><-- there, not!" );
    // The first line takes 20 of the 21 characters allowed. This case and the next three differ
    // only in the character at the break: blank, tab, carriage return or line feed, and a single
    // line feed must replace each of them.
    TEST_CHECK( LineBreaks( "This line breaks --> <-- there!", 21 ) == "This line breaks -->\n<-- there!" );
    TEST_CHECK( LineBreaks( "This line breaks -->\t<-- there!", 21 ) == "This line breaks -->\n<-- there!" );
    TEST_CHECK( LineBreaks( "This line breaks -->\r<-- there!", 21 ) == "This line breaks -->\n<-- there!" );
    TEST_CHECK( LineBreaks( "This line breaks -->\n<-- there!", 21 ) == "This line breaks -->\n<-- there!" );
    // The first word has 32 characters and is not cut at 25; the break waits for the next blank.
    // The rest is exactly 25 characters long and stays on one line, so the limit itself is still
    // allowed.
    TEST_CHECK( LineBreaks( "This_line_breaks_after_it_should since it lacks whitespace", 25 ) == "This_line_breaks_after_it_should\nsince it lacks whitespace" );
    // Limits of 0, 1 and 2 are too small for two words on a line, so each word gets its own. The
    // result is the same for all three, and a limit of zero must neither fail nor loop forever.
    TEST_CHECK( LineBreaks( "This line\nis\tbroken into\rwords", 0 ) == "This\nline\nis\nbroken\ninto\nwords" );
    TEST_CHECK( LineBreaks( "This line\nis\tbroken into\rwords", 1 ) == "This\nline\nis\nbroken\ninto\nwords" );
    TEST_CHECK( LineBreaks( "This line\nis\tbroken into\rwords", 2 ) == "This\nline\nis\nbroken\ninto\nwords" );
    // With 11 characters, "This line" (9) cannot take " is", which would make 12. Each later pair
    // likewise has 8 or 9 characters and no room for the next word, and the odd last word stands
    // alone.
    TEST_CHECK( LineBreaks( "This line is broken down into two word pairs", 11 ) == "This line\nis broken\ndown into\ntwo word\npairs" );
    // Text of nothing but blanks gives an empty result without any line breaks, both when it would
    // fit in the limit and when it is far longer.
    TEST_CHECK( LineBreaks( "                                              \t\n\r      ", 60 ) == "" );
    TEST_CHECK( LineBreaks( "                                                          ", 10 ) == "" );
}

void TEST_StringTools::TestEscape()
{
    std::string s;
    std::string t;
    // Both strings are empty throughout this loop: escaping nothing must give nothing, whatever
    // the separator. Codes 1 to 254 are tried, including the backslash and the blank; above 127
    // the cast gives a negative char where char is signed.
    for (int code = 1; code < 255; ++code) {
        Escape(s, static_cast<char>(code));
        TEST_CHECK( s == t );
    }
    // The walk stops at the literal's terminating null, so each character of the list is used as
    // the separator once, the comma and the backslash among them.
    for (const char* separator = kPunctuation; *separator != '\0'; ++separator) {
        for (int step = 0; step < 3; ++step) {
            SeparatorTexts(*separator, step, s, t);
            // Escape works in place, so from here s holds the escaped form. SeparatorTexts
            // replaces or extends it on the next step.
            Escape(s, *separator);
            TEST_CHECK( s == t );
        }
    }
    // Here the separator is fixed and the texts vary: commas at the front, in the middle and at
    // the end, next to blanks, and mixed with backslashes.
    for (const EscapedPair& pair : kCommaPairs) {
        s = pair.plain;
        t = pair.escaped;
        Escape(s, ',');
        TEST_CHECK( s == t );
    }
}

// Runs the escaping cases backwards. The roles are swapped against TestEscape: t is the input,
// changed in place, and s is the expected plain text.
void TEST_StringTools::TestUnEscape()
{
    std::string s;
    std::string t;
    for (int code = 1; code < 255; ++code) {
        const char separator = static_cast<char>(code);
        // Only the first pass sees empty strings here. The inner loop below ends with a count of
        // 1, so later passes start with a single blank in both s and t, and that must come back
        // unchanged too.
        UnEscape(t, separator);
        TEST_CHECK( s == t );
        // With the blank as separator, the runs below would consist of bare separators and not of
        // ordinary characters, so they are not tried.
        if (separator == ' ') {
            continue;
        }
        // Runs of an ordinary character must keep their length, whatever the separator. Both
        // strings are set anew for each count; the last count also decides what the next pass of
        // the outer loop starts from.
        for (const std::size_t blanks : {10, 20, 50, 1}) {
            s.assign(blanks, ' ');
            t = s;
            UnEscape(t, separator);
            TEST_CHECK( s == t );
        }
    }
    for (const char* separator = kPunctuation; *separator != '\0'; ++separator) {
        for (int step = 0; step < 3; ++step) {
            // Step 1 extends what step 0 left. That works here because unescaping the step 0 text
            // changes nothing, so t still equals s when the separator is appended.
            SeparatorTexts(*separator, step, s, t);
            UnEscape(t, *separator);
            TEST_CHECK( s == t );
        }
    }
    // The same rows as in TestEscape, read from the escaped side, so that together the two tests
    // show the conversions undo each other for these texts.
    for (const EscapedPair& pair : kCommaPairs) {
        s = pair.plain;
        t = pair.escaped;
        UnEscape(t, ',');
        TEST_CHECK( s == t );
    }
}

void TEST_StringTools::TestArray2Str()
{
    std::vector<std::string> a;
    // The output string starts with unrelated text to show that Array2Str replaces what it finds
    // and does not append. An empty array must leave it empty.
    std::string s = "This one ain't it!";
    Array2Str(a, ',', s);
    TEST_CHECK( s == "" );

    // A single entry is written without any separator, so the result is the entry itself.
    std::string t = "entry one";
    a.push_back("entry one");
    s = "This one ain't it!";
    Array2Str(a, ',', s);
    TEST_CHECK( s == t );

    // Only the first of these entries holds the separator and changes. Blanks at either end of an
    // entry and double quotes are kept as they are, with no trimming and no quoting.
    const char* const more[] = {"entry, the second", "3 ", " four", "apples lick doc", " \"the\" end "};
    const char* const escaped[] = {"entry\\, the second", "3 ", " four", "apples lick doc", " \"the\" end "};
    for (std::size_t i = 0; i < sizeof more / sizeof more[0]; ++i) {
        a.push_back(more[i]);
        // The expected text grows along with the array. After the first pass it is "entry
        // one,entry\, the second": the bare comma separates the entries, the escaped one belongs
        // to the second.
        t += std::string(",") + escaped[i];
        // s still holds the previous, shorter result, so each pass also shows that the old
        // contents are replaced.
        Array2Str(a, ',', s);
        TEST_CHECK( s == t );
    }
}

void TEST_StringTools::TestStr2Array()
{
    // Put into the output vector before each call, so that a Str2Array that only appended, or left
    // the vector alone, would fail the comparison.
    const std::vector<std::string> filler(1, "I am not empty");
    const std::vector<std::string> vsPrep = {"Some simple", "stuff", "5", "startup.ini"};
    std::vector<std::string> vs = filler;
    std::vector<std::string> vt;
    std::string input;
    // Empty input gives an empty array, not an array with one empty string; vt has no elements at
    // this point.
    Str2Array(input, ',', vs);
    TEST_CHECK( vs == vt );

    // From one comma on, the pieces number one more than the commas. The expected array therefore
    // starts with one empty string and gains another with each comma: 1 comma gives 2 pieces, 24
    // commas give 25.
    vt.assign(1, "");
    for (int commas = 1; commas <= 24; ++commas) {
        input += ',';
        vs = filler;
        Str2Array(input, ',', vs);
        vt.push_back("");
        TEST_CHECK( vs == vt );
    }

    // Single inputs from the table, each split into a vector that was filled beforehand.
    for (const Str2ArrayCase& c : kStr2ArrayCases) {
        input = c.input;
        vs = filler;
        Str2Array(input, ',', vs);
        vt = c.Pieces();
        if (c.countFirst) {
            // Checked before the contents, so that a lost empty piece after the last comma shows
            // up as a wrong count.
            TEST_CHECK( 2 == vs.size() );
        }
        TEST_CHECK( vt == vs );
    }

    std::string prefix = "Some simple,stuff,5,startup.ini";
    vs = filler;
    Str2Array(prefix, ',', vs);
    TEST_CHECK( vs == vsPrep );

    // The added comma closes "startup.ini", so whatever is appended next starts a fifth piece and
    // is not joined to the fourth.
    prefix += ',';
    for (std::size_t i = 0; i < kStr2ArrayTails; ++i) {
        // The tail must split as it did alone, unaffected by the four fields in front. A tail of
        // one comma gives two empty pieces, six in all; a tail of an escaped comma gives one piece
        // holding a comma, five in all.
        input = prefix + kStr2ArrayCases[i].input;
        const std::vector<std::string> tail = kStr2ArrayCases[i].Pieces();
        vt = vsPrep;
        vt.insert(vt.end(), tail.begin(), tail.end());
        vs = filler;
        Str2Array(input, ',', vs);
        TEST_CHECK( vt == vs );
    }
}

void TEST_StringTools::TestConversion()
{
    // Without a second argument the base follows from the prefix: 0x is hexadecimal, in either
    // letter case, and a leading 0 is octal, so "0245" is 2*64 + 4*8 + 5 = 165. Binary has no
    // prefix here and needs the base passed as 2.
    TEST_CHECK( (uint8)165 == ToByte( "165" ) );
    TEST_CHECK( (uint8)165 == ToByte( "0xA5" ) );
    TEST_CHECK( (uint8)165 == ToByte( "0xa5" ) );
    TEST_CHECK( (uint8)165 == ToByte( "0245" ) );
    TEST_CHECK( (uint8)165 == ToByte( "10100101", 2 ) );
    TEST_CHECK( (uint8)165 == ToByte( Qor::Core::TUnicodeStr(L"165") ) );
    TEST_CHECK( (uint8)165 == ToByte( Qor::Core::TUnicodeStr(L"0xA5") ) );
    TEST_CHECK( (uint8)165 == ToByte( Qor::Core::TUnicodeStr(L"0xa5") ) );
    TEST_CHECK( (uint8)165 == ToByte( Qor::Core::TUnicodeStr(L"0245") ) );
    TEST_CHECK( (uint8)165 == ToByte( Qor::Core::TUnicodeStr(L"10100101"), 2 ) );

    // -1 and the two ends of the 16-bit signed range, so a conversion that narrowed its range or
    // lost the sign would fail.
    TEST_CHECK( (short)-1 == ToShort( "-1" ) );
    TEST_CHECK( (short)32767 == ToShort( "32767" ) );
    TEST_CHECK( (short)-32768 == ToShort( "-32768" ) );
    TEST_CHECK( (short)-1 == ToShort( Qor::Core::TUnicodeStr(L"-1") ) );
    TEST_CHECK( (short)32767 == ToShort( Qor::Core::TUnicodeStr(L"32767") ) );
    TEST_CHECK( (short)-32768 == ToShort( Qor::Core::TUnicodeStr(L"-32768") ) );

    // The largest 16-bit value in four notations. In octal it is a 1 followed by five sevens, 1 +
    // 5*3 = 16 set bits, the same as the sixteen binary ones.
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( "65535" ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( "0xffff" ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( "0177777" ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( "1111111111111111", 2 ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( Qor::Core::TUnicodeStr(L"65535") ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( Qor::Core::TUnicodeStr(L"0xffff") ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( Qor::Core::TUnicodeStr(L"0177777") ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( Qor::Core::TUnicodeStr(L"1111111111111111"), 2 ) );

    TEST_CHECK( -1 == ToInt( "-1" ) );
    TEST_CHECK( 2147483647 == ToInt( "2147483647" ) );
    // The constant stands in for a literal, as the lowest value cannot be written directly as an
    // int.
    TEST_CHECK( int32MIN == ToInt( "-2147483648" ) );
    TEST_CHECK( -1 == ToInt( Qor::Core::TUnicodeStr(L"-1") ) );
    TEST_CHECK( 2147483647 == ToInt( Qor::Core::TUnicodeStr(L"2147483647") ) );
    TEST_CHECK( int32MIN == ToInt( Qor::Core::TUnicodeStr(L"-2147483648") ) );

    // All 32 bits set, which does not fit a signed int, so these texts need an unsigned
    // conversion. The octal form is a 3 and ten sevens: 2 + 10*3 = 32 bits.
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( "4294967295" ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( "0xffffffff" ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( "037777777777" ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( "11111111111111111111111111111111", 2 ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( Qor::Core::TUnicodeStr(L"4294967295") ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( Qor::Core::TUnicodeStr(L"0xffffffff") ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( Qor::Core::TUnicodeStr(L"037777777777") ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( Qor::Core::TUnicodeStr(L"11111111111111111111111111111111"), 2 ) );

    // The limits are those of 32 bits, not of long, so the same checks hold where long has 32 bits
    // and where it has 64.
    TEST_CHECK( -1L == ToLong( "-1" ) );
    TEST_CHECK( 2147483647L == ToLong( "2147483647" ) );
    TEST_CHECK( (long)int32MIN == ToLong( "-2147483648" ) );
    TEST_CHECK( -1L == ToLong( Qor::Core::TUnicodeStr(L"-1") ) );
    TEST_CHECK( 2147483647L == ToLong( Qor::Core::TUnicodeStr(L"2147483647") ) );
    TEST_CHECK( (long)int32MIN == ToLong( Qor::Core::TUnicodeStr(L"-2147483648") ) );

    // Again 32 bits' worth of ones. Where unsigned long has 64 bits the value must stay 4294967295
    // and not be extended with further ones.
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( "4294967295" ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( "0xffffffff" ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( "037777777777" ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( "11111111111111111111111111111111", 2 ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( Qor::Core::TUnicodeStr(L"4294967295") ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( Qor::Core::TUnicodeStr(L"0xffffffff") ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( Qor::Core::TUnicodeStr(L"037777777777") ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( Qor::Core::TUnicodeStr(L"11111111111111111111111111111111"), 2 ) );
    // As a tolerance, 1e-30 lies far below the gap between neighbouring floats at these sizes, so
    // the parsed value has to be the very float that the literal gives. The texts cover a missing
    // leading zero and positive and negative exponents.
    TestEquals( 5.5f, ToFloat( "5.5" ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( -0.25f, ToFloat( "-.25" ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( 1500000.0f, ToFloat( "1.5e6" ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( -0.0000015f, ToFloat( "-1.5e-6" ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( 5.5f, ToFloat( Qor::Core::TUnicodeStr(L"5.5") ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( -0.25f, ToFloat( Qor::Core::TUnicodeStr(L"-.25") ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( 1500000.0f, ToFloat( Qor::Core::TUnicodeStr(L"1.5e6") ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( -0.0000015f, ToFloat( Qor::Core::TUnicodeStr(L"-1.5e-6") ), 1e-30f, QOR_CODE_CONTEXT() );

    // The same texts as for float. 1e-100 is likewise far smaller than one step between doubles
    // here, so a value that had passed through float would fail for -1.5e-6, which has no exact
    // binary form.
    TestEquals( 5.5, ToDouble( "5.5" ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( -0.25, ToDouble( "-.25" ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( 1500000.0, ToDouble( "1.5e6" ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( -0.0000015, ToDouble( "-1.5e-6" ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( 5.5, ToDouble( Qor::Core::TUnicodeStr(L"5.5") ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( -0.25, ToDouble( Qor::Core::TUnicodeStr(L"-.25") ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( 1500000.0, ToDouble( Qor::Core::TUnicodeStr(L"1.5e6") ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( -0.0000015, ToDouble( Qor::Core::TUnicodeStr(L"-1.5e-6") ), 1e-100, QOR_CODE_CONTEXT() );

    // True is accepted as 1, as the single letter t and as the full word, in lower, upper and
    // mixed case. For false, only 0 and the lower-case word are tried.
    TEST_CHECK( ToBool( "1" ) );
    TEST_CHECK( ToBool( "t" ) );
    TEST_CHECK( ToBool( "true" ) );
    TEST_CHECK( ToBool( "T" ) );
    TEST_CHECK( ToBool( "TRUE" ) );
    TEST_CHECK( ToBool( "True" ) );
    TEST_CHECK( !ToBool( "0" ) );
    TEST_CHECK( !ToBool( "false" ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"1") ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"t") ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"true") ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"T") ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"TRUE") ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"True") ) );
    TEST_CHECK( !ToBool( Qor::Core::TUnicodeStr(L"0") ) );
    TEST_CHECK( !ToBool( Qor::Core::TUnicodeStr(L"false") ) );
}

void TEST_StringTools::TestSplitJoin()
{
    // In the source each backslash is doubled; the string itself begins with two backslashes and
    // has single ones between the names.
    std::string asciiStr = "\\\\host\\root\\dir\\subdir\\file.ext";
    std::vector<std::string> vAsciiSplits;
    // Split returns the number of pieces and also fills the vector. Nothing stands before the
    // first backslash or between the first two, so two empty pieces come before the five names,
    // seven in all.
    TEST_CHECK( 7 == Split( asciiStr, "\\", vAsciiSplits ) );
    TEST_CHECK( 7 == vAsciiSplits.size() );
    TEST_CHECK( vAsciiSplits[0] == "" );
    TEST_CHECK( vAsciiSplits[1] == "" );
    TEST_CHECK( vAsciiSplits[2] == "host" );
    TEST_CHECK( vAsciiSplits[3] == "root" );
    TEST_CHECK( vAsciiSplits[4] == "dir" );
    TEST_CHECK( vAsciiSplits[5] == "subdir" );
    TEST_CHECK( vAsciiSplits[6] == "file.ext" );
    // The empty pieces are what bring the two leading backslashes back; dropping them in Split
    // would break this round trip.
    TEST_CHECK( Join( vAsciiSplits, "\\" ) == asciiStr );
    asciiStr = "1->2- >3->4";
    // The separator does not occur, so the whole text is the only piece. The vector still held the
    // seven pieces of the path, and these must be gone, as the next two checks show.
    TEST_CHECK( 1 == Split( asciiStr, "\\", vAsciiSplits ) );
    TEST_CHECK( vAsciiSplits[0] == asciiStr );
    // With one piece no separator is written, so this holds whatever Join uses when none is
    // passed.
    TEST_CHECK( Join( vAsciiSplits ) == asciiStr );
    // The two characters separate only as a pair. The "- >" in the middle has a blank between them
    // and stays inside the second piece, which leaves 3 pieces and not 4.
    TEST_CHECK( 3 == Split( asciiStr, "->", vAsciiSplits ) );
    TEST_CHECK( 3 == vAsciiSplits.size() );
    TEST_CHECK( vAsciiSplits[0] == "1" );
    TEST_CHECK( vAsciiSplits[1] == "2- >3" );
    TEST_CHECK( vAsciiSplits[2] == "4" );
    // Joining may use a different separator than splitting did; it goes between pieces only, with
    // none at the front or the end.
    TEST_CHECK( Join( vAsciiSplits, " => " ) == "1 => 2- >3 => 4" );

    // The same sequence again for wide text, with wide separators and a vector of TUnicodeStr. The
    // expected counts and pieces match the narrow half, so a change to one half belongs in the
    // other.
    Qor::Core::TUnicodeStr unicodeStr = L"\\\\host\\root\\dir\\subdir\\file.ext";
    std::vector<Qor::Core::TUnicodeStr> vUnicodeSplits;
    TEST_CHECK( 7 == Split( unicodeStr, L"\\", vUnicodeSplits ) );
    TEST_CHECK( 7 == vUnicodeSplits.size() );
    TEST_CHECK( vUnicodeSplits[0] == L"" );
    TEST_CHECK( vUnicodeSplits[1] == L"" );
    TEST_CHECK( vUnicodeSplits[2] == L"host" );
    TEST_CHECK( vUnicodeSplits[3] == L"root" );
    TEST_CHECK( vUnicodeSplits[4] == L"dir" );
    TEST_CHECK( vUnicodeSplits[5] == L"subdir" );
    TEST_CHECK( vUnicodeSplits[6] == L"file.ext" );
    TEST_CHECK( Join( vUnicodeSplits, L"\\" ) == unicodeStr );
    unicodeStr = L"1->2- >3->4";
    TEST_CHECK( 1 == Split( unicodeStr, L"\\", vUnicodeSplits ) );
    TEST_CHECK( vUnicodeSplits[0] == unicodeStr );
    TEST_CHECK( Join( vUnicodeSplits ) == unicodeStr );
    TEST_CHECK( 3 == Split( unicodeStr, L"->", vUnicodeSplits ) );
    TEST_CHECK( 3 == vUnicodeSplits.size() );
    TEST_CHECK( vUnicodeSplits[0] == L"1" );
    TEST_CHECK( vUnicodeSplits[1] == L"2- >3" );
    TEST_CHECK( vUnicodeSplits[2] == L"4" );
    TEST_CHECK( Join( vUnicodeSplits, L" => " ) == L"1 => 2- >3 => 4" );
}
