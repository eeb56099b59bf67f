// CheckStringTools.cpp - self-test of the string tools on inputs with known results.
#include "SelfTest.h"

#include "Infrastructure/QorCore/StringTools.h"

using namespace Qor::Core::StringTools;

QOR_SELFTEST_CHECK(CheckStringTools, "String tools", 200)
{
    bool ok = true;
    std::vector<std::string> pieces;
    // The delimiter at the end produces an empty last piece, hence 3 and not 2. The && makes sure
    // pieces is read only after Split has filled it.
    ok &= SelfTest::Expect(out, Split("a,b,", ",", pieces) == 3 && pieces == std::vector<std::string>{"a", "b", ""},
                           "Split(\"a,b,\", \",\") gives \"a\", \"b\", \"\"");
    // The same vector is used again, so this also shows that Split replaces old content: pieces[1]
    // was "b" before. The "- >" in the middle is not a delimiter and stays in the piece.
    ok &= SelfTest::Expect(out, Split("1->2- >3->4", "->", pieces) == 3 && pieces[1] == "2- >3",
                           "Split on \"->\" matches the whole delimiter");
    ok &= SelfTest::Expect(out, TrimWS("  \r-230-kn21';sdf") == "-230-kn21';sdf" && TrimWS("\n\n\r\t  \t ").empty(),
                           "TrimWS removes spaces, tabs, carriage returns and line feeds at the ends");
    // "This line" has 9 characters and adding " is" would make 12, over the limit of 11, so the
    // break comes before "is".
    ok &= SelfTest::Expect(out, LineBreaks("This line is broken down into two word pairs", 11)
                                    == "This line\nis broken\ndown into\ntwo word\npairs",
                           "LineBreaks at width 11 breaks into word pairs");
    ok &= SelfTest::Expect(out, LineBreaks("This line\nis\tbroken into\rwords", 0) == "This\nline\nis\nbroken\ninto\nwords",
                           "LineBreaks at width 0 puts each word on its own line");
    // In the raw string, the doubled backslash stands for one backslash and the comma after it
    // separates. The single backslash before the next comma makes that comma part of "b,c", and
    // the last comma leaves an empty piece.
    Str2Array(R"(a\\,b\,c,)", ',', pieces);
    ok &= SelfTest::Expect(out, pieces == std::vector<std::string>{R"(a\)", "b,c", ""},
                           "Str2Array honours escaped separators and backslashes");
    return ok;
}
