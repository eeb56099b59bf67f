// FormatTests.cpp - printf-style formatting: stray percent signs, buffer sizes, deferred formatting.
#include "Infrastructure/QorCore/FormatString.h"
#include "TestSupport/Formats.h"
#include "TestSupport/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstddef>
#include <cstdlib>

using namespace Qor::Core;

namespace {

// Checks printf-style formatting from the escaping of percent signs up to deferred messages. The
// tables run through ExpectEscapes pin down the format that the C library is given, with "%%" for
// a percent sign that must stay text; the Format tests pin down what is printed, where that pair
// is a single "%" again. TryFormat is tested for its buffer limit, and FormatOnce for when it
// formats and who ends up with the text. The last test joins the two levels: for random formats,
// FormatString has to print what snprintf makes of the escaped copy.
std::string (&Format)(const char*, ...) = TestSupport::FormatThroughList;
std::int32_t (&Try)(std::string&, int, const char*, ...) = TestSupport::TryThroughList;

TEST(FormatString, FormatsConversionsAndReplacesTheOutput)
{
    std::string output = "old text";
    // The "*" takes its width from the arguments: 4 and 42 print as "  42". 4000000000 does not
    // fit a signed 32-bit int, so it shows that %u is read as unsigned.
    std::string& result = FormatString(output, "%s %d %.3f %u|%-4s|%5.2f|%*d", "line", -7, 0.5, 4000000000U, "ab", 3.14159, 4, 42);
    EXPECT_EQ(&output, &result);
    EXPECT_EQ("line -7 0.500 4000000000|ab  | 3.14|  42", output);
    FormatString(output, "%02d:%02d:%02d.%03d", 1, 2, 3, 4);
    EXPECT_EQ("01:02:03.004", output);
}

TEST(FormatString, StdStringFormatIsAccepted)
{
    std::string output;
    const std::string format = "%s=%d";
    EXPECT_EQ("x=5", FormatString(output, format, "x", 5));
}

TEST(FormatString, StrayPercentSignsPrintLiterally)
{
    int untouched = 17;
    EXPECT_EQ("50% done", Format("50% done"));
    // C would read "% d" as a conversion with the space flag. Here it counts as text, and the 5 is
    // left unread.
    EXPECT_EQ("% d", Format("% d", 5));
    EXPECT_EQ("%y", Format("%y"));
    EXPECT_EQ("%y", Format("%%y"));
    EXPECT_EQ("100%", Format("100%"));
    EXPECT_EQ("abc%5", Format("abc%5"));
    EXPECT_EQ("%l", Format("%l"));
    // A live %n would store a count through the pointer; the 17 checked below shows that nothing
    // was written.
    EXPECT_EQ("%n done", Format("%n done", &untouched));
    EXPECT_EQ(17, untouched);
}

TEST(FormatString, FlagsAndLengthModifiersStartConversions)
{
    // The ' flag groups digits by locale, and the C locale has no grouping, so 1234 prints without
    // a separator.
    EXPECT_EQ("0xff 1234 -5 77 9 8 123456789012", Format("%#x %'d %hd %lu %zu %jd %lld", 255, 1234, -5, 77UL,
                                                         std::size_t{9}, static_cast<intmax_t>(8), 123456789012LL));
    EXPECT_EQ("%% 12 a", Format("%%%% %ld %c", 12L, 'a'));
}

TEST(FormatString, TextsUpTo16383CharactersComeOutWholeLongerOnesAreCut)
{
    // The lengths lie on both sides of 4096, 8192 and 16384, where a buffer with its terminating
    // zero would just fit or just fail. 16383 characters is the longest text that comes out whole.
    for (std::size_t length : {4095u, 4096u, 8191u, 8192u, 16383u, 16384u, 100000u}) {
        const std::string text(length, 'x');
        const std::string formatted = Format("%s", text.c_str());
        EXPECT_EQ(std::min<std::size_t>(length, 16383), formatted.size()) << length;
        EXPECT_EQ(std::string(formatted.size(), 'x'), formatted) << length;
    }
}

TEST(FormatString, TextTheCLibraryCannotFormatLeavesTheOutputAlone)
{
    // In the C locale a wide character outside ASCII has no multibyte form.
    const wchar_t unconvertible[] = {L'a', static_cast<wchar_t>(0x20AC), 0};
    // "previous" is what the output held before the call: a failed conversion must not clear it or
    // leave a partial "a".
    EXPECT_EQ("previous", Format("%ls", unconvertible));
}

TEST(TryFormat, ReportsTooSmallBuffersAndLeavesTheOutputAlone)
{
    std::string output = "kept";
    EXPECT_EQ(-1, Try(output, 0, "abc"));
    EXPECT_EQ(-1, Try(output, -5, "abc"));
    // The size includes the terminating zero, so "abc" needs 4; 3 is refused rather than cut.
    EXPECT_EQ(-1, Try(output, 3, "abc"));
    EXPECT_EQ("kept", output);
    EXPECT_EQ(3, Try(output, 4, "abc"));
    EXPECT_EQ("abc", output);
    // Zero is a success, with an empty text that replaces the old one; only -1 means that the
    // buffer was too small.
    EXPECT_EQ(0, Try(output, 1, ""));
    EXPECT_EQ("", output);
}

std::string TwoAttempts(const char* format, ...)
{
    std::string first, second;
    va_list args;
    va_start(args, format);
    // Both attempts get the same va_list without a new va_start. That works only if TryFormat
    // reads from a copy, since a list that vsnprintf has used cannot be used again. Size 2 makes
    // the first attempt fail after the arguments may have been read.
    TryFormat(first, format, args, 2);
    TryFormat(second, format, args, 64);
    va_end(args);
    return first + "|" + second;
}

TEST(TryFormat, LeavesTheCallersArgumentListUsable)
{
    EXPECT_EQ("|hello 42", TwoAttempts("%s %d", "hello", 42));
}

struct EscapeCase {
    const char* format;
    const char* escaped;
};

// Checks each escaped copy, and that the result tells whether anything was inserted.
template <std::size_t N> void ExpectEscapes(const EscapeCase (&cases)[N])
{
    for (const auto& c : cases) {
        std::string escaped;
        // The texts are compared as std::string, since the pointers would differ even for equal
        // texts. The escaped copy is filled in also when nothing was inserted, as "plain" shows.
        EXPECT_EQ(std::string(c.format) != c.escaped, EscapeStrayPercents(c.format, escaped)) << c.format;
        EXPECT_EQ(c.escaped, escaped) << c.format;
    }
}

TEST(EscapeStrayPercents, DoublesOnlyPercentSignsThatStartNoConversion)
{
    // "%y" takes no argument, so the "%d" after it stays live. Position 4096 is still accepted
    // here, while the next test has 5000 escaped.
    const EscapeCase cases[] = {
        {"plain", "plain"},
        {"50% done", "50%% done"},
        {"% d", "%% d"},
        {"%y", "%%y"},
        {"%%y", "%%y"},
        {"%5.2f %-8s %*d %+d %.3s", "%5.2f %-8s %*d %+d %.3s"},
        {"%c%C%d%i%o%u%x%X%e%E%f%F%g%G%a%A%p%P%s%S", "%c%C%d%i%o%u%x%X%e%E%f%F%g%G%a%A%p%P%s%S"},
        {"%#x %'d %hd %ld %Lf %qd %jd %zu %td", "%#x %'d %hd %ld %Lf %qd %jd %zu %td"},
        {"%n", "%%n"},
        {"%5n %hhn", "%%5n %%hhn"},
        {"end %", "end %%"},
        {"end %-5", "end %%-5"},
        {"%I64d", "%%I64d"},
        {"", ""},
        {"%y %d", "%%y %d"},
        {"%5y %d", "%5y %d"},
        {"%2$s %1$d %4096$d %1$*2$d", "%2$s %1$d %4096$d %1$*2$d"},
    };
    ExpectEscapes(cases);
}

TEST(EscapeStrayPercents, AfterAnEscapedSequenceThatWouldTakeAnArgumentTheRestIsLiteral)
{
    // An escaped sequence no longer consumes its argument, so a later conversion would read the
    // wrong one: in "% d %s" with 5 and "abc", %s would take 5 for a pointer. Conversions before
    // the escaped one keep their arguments and stay live, as in "%s % d 100%%", where the rest,
    // the "%%" included, is doubled to print as it was written.
    const EscapeCase cases[] = {
        {"% d %s", "%% d %%s"},
        {"%Id %s", "%%Id %%s"},
        {"%n %s", "%%n %%s"},
        {"50% done, %s left", "50%% done, %%s left"},
        {"%s % d 100%%", "%s %% d 100%%%%"},
        {"%*n %d", "%%*n %%d"},
        {"%lln %d", "%%lln %%d"},
        // With positions any kept conversion could read the escaped one's argument: all is literal.
        {"%1$s %2$n %1$s", "%%1$s %%2$n %%1$s"},
        {"%2$d %1%5%n$s", "%%2$d %%1%%5%%n$s"},
        {"%2$s %1$d % d", "%%2$s %%1$d %% d"},
        // glibc keeps a record per position on its stack: 554555 overflows it.
        {"%554555$d", "%%554555$d"},
        {"%1$*5000$d", "%%1$*5000$d"},
        // Positions mixed with sequential arguments: glibc reads them its own way.
        {"%1$s %d", "%%1$s %%d"},
        {"%s %2$d", "%%s %%2$d"},
        {"%1$*d", "%%1$*d"},
        {"%.*f %lld %hhu %Lf %1$d", "%%.*f %%lld %%hhu %%Lf %%1$d"},
        {"%1$s %5y", "%%1$s %%5y"},
        {"%1$s %2%", "%%1$s %%2%%"},
        {"%Zd %d", "%%Zd %%d"},
        // Sequences glibc's two parsers read differently count as taking an argument.
        {"%0$d %s", "%%0$d %%s"},
        {"%99999999999$d %s", "%%99999999999$d %%s"},
        {"%*12d %s", "%%*12d %%s"},
        {"%-1$d %s", "%%-1$d %%s"},
        {"%w32d %s", "%%w32d %%s"},
    };
    ExpectEscapes(cases);
}

TEST(EscapeStrayPercents, NoNConversionOfAnyFormReachesTheCLibrary)
{
    const EscapeCase cases[] = {
        {"%5%n", "%5%n"},     // "%5%" prints "%", the n is text
        {"%9%%n", "%9%%%n"},  // "%9%", then a "%n" that is escaped
        {"%0In", "%%0In"},
        {"%-Zn", "%%-Zn"},
        {"%'In", "%%'In"},
        {"%.*n", "%%.*n"},
        {"%2$n", "%%2$n"},
        {"%5w32n", "%%5w32n"},
        {"%hd%n", "%hd%%n"},
        {"%'w%tn", "%%'w%%tn"}, // older glibc reads "%'w" and then "%tn"
    };
    ExpectEscapes(cases);
}

TEST(EscapeStrayPercents, AnEscapedConversionThatEndsInPercentIsEscapedWhole)
{
    // glibc reads "%I%" and "% 5%" as conversions that print "%": the "s" and "d" after them are text.
    const EscapeCase cases[] = {
        {"%I%s", "%%I%%s"},
        {"% 5%d", "%% 5%%d"},
        {"% l%c %d", "%% l%%c %d"},
    };
    // Doubling only the first sign of "%I%s" would give "%%I%s", whose "%s" is suddenly a live
    // conversion. The sign that ends the sequence is therefore doubled as well.
    ExpectEscapes(cases);
}

TEST(FormatString, NoConversionReadsTheArgumentOfAnEscapedOne)
{
    int untouched = 17;
    EXPECT_EQ("% d %d", Format("% d %d", 5, 7));
    EXPECT_EQ("%Id %d", Format("%Id %d", 5, 7));
    EXPECT_EQ("%n %d", Format("%n %d", &untouched, 7));
    EXPECT_EQ("%y 7", Format("%y %d", 7));
    EXPECT_EQ("%n", Format("%5%n", &untouched));
    // The library gets "%9%%%n": "%9%" prints "%", "%%" prints another, and the n is text.
    EXPECT_EQ("%%n", Format("%9%%n", &untouched));
    EXPECT_EQ("%0In %-Zn", Format("%0In %-Zn", &untouched, &untouched));
    EXPECT_EQ(17, untouched);
}

TEST(FormatString, LoggedMessagesAreEscapedTheSameWay)
{
    TestSupport::RecordingHandler handler;
    TestSupport::HandlerScope scope(handler);
    const boost::shared_ptr<Logger> logger = LogManager::Instance()->GetLogger("FormatString.Logged");
    int untouched = 17;
    logger->WriteLog(QorLogInformational, "% d %d", 5, 7);
    // This call passes the format as std::string, the one above as a character pointer; both have
    // to escape.
    logger->WriteLog(QorLogInformational, std::string("%9%%n"), &untouched);

    const std::vector<QorLogEntry> entries = handler.EntriesOf("FormatString.Logged");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Message, "% d %d");
    EXPECT_EQ(entries[1].Message, "%%n");
    EXPECT_EQ(17, untouched);
}

// The calls that read an int as a string before: each runs in a child so that a fault is a failure
// of this test alone.
TEST(FormatStringDeathTest, EscapedSequencesDoNotShiftStringArguments)
{
    // Runs in the child of EXPECT_EXIT. Exit code 0 means the expected text, 1 another text, and a
    // fault ends the child by a signal, which fails the test too. std::_Exit skips destructors and
    // exit handlers.
    const auto formatsLiterally = [](const std::string& expected, const std::string& text) {
        std::_Exit(text == expected ? 0 : 1);
    };
    std::string output;
    EXPECT_EXIT(formatsLiterally("% d %s", FormatString(output, "% d %s", 5, "abc")), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(formatsLiterally("%Id %s", FormatString(output, "%Id %s", 5, "abc")), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(formatsLiterally("%n %s", Format("%n %s", &output, "abc")), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(formatsLiterally("%2$d %1$n", Format("%2$d %1$n", &output, 5)), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(formatsLiterally("%554555$d", FormatString(output, std::string("%554555$d"), 5)), ::testing::ExitedWithCode(0), "");
}

// Builds a deferred message, lets change run between the formatting points, and returns
// the text before and after the change.
std::string Deferred(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result;
    {
        // The inner block ends the message before va_end, because it formats from args only when
        // asked and must not outlive them.
        FormatOnce message(format, args);
        // Compares addresses, not characters: GetFormat has to return the very pointer it was
        // given.
        EXPECT_EQ(format, message.GetFormat());
        buffer[0] = 'B'; // before the first GetText: this change shows
        result = message.GetText();
        buffer[0] = 'C'; // formatted already: this one does not
        result += "|" + message.GetText();
    }
    va_end(args);
    return result;
}

TEST(FormatOnce, FormatsOnFirstRequestAndOnlyOnce)
{
    char buffer[] = "Axx";
    // The buffer is passed twice, once for Deferred to change and once as the argument of %s, so
    // the changes reach the text only through the pointer.
    EXPECT_EQ("Bxx 1|Bxx 1", Deferred(buffer, "%s %d", buffer, 1));
}

std::string TakenTwice(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result;
    {
        FormatOnce message(format, args);
        result = message.TakeText();
        // Both calls have to return an empty string after the first TakeText, so their order
        // within the expression does not matter.
        result += "|" + message.GetText() + "|" + message.TakeText();
    }
    va_end(args);
    return result;
}

TEST(FormatOnce, TakenTextIsFormattedOnceAndLeavesNothingBehind)
{
    EXPECT_EQ("entry 7 of a text too long for a small string||", TakenTwice("entry %d of %s", 7, "a text too long for a small string"));
}

TEST(FormatOnce, FinishedTextHasNoFormat)
{
    FormatOnce message(std::string("50% done %s"));
    // The null format marks a text that is already finished; its "%" signs are not interpreted
    // again.
    EXPECT_EQ(nullptr, message.GetFormat());
    EXPECT_EQ("50% done %s", message.GetText());
}

} // namespace

namespace {

// Whether a "m$" of `format` names an argument past the last of `count`.
bool NamesAPositionBeyond(const std::string& format, int count)
{
    // Visits each "$" and reads the digits in front of it, so "%1$*13$d" is checked for 1 and for
    // 13.
    for (std::size_t dollar = format.find('$'); dollar != std::string::npos; dollar = format.find('$', dollar + 1)) {
        std::size_t first = dollar;
        while (first > 0 && std::isdigit(static_cast<unsigned char>(format[first - 1]))) {
            --first;
        }
        // A "$" without digits names no position; std::stoi would throw on the empty text.
        if (first < dollar && std::stoi(format.substr(first, dollar - first)) > count) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(FormatString, EveryFormatComesOutAsItsEscapedFormPrints)
{
    // Formats built from conversion syntax, plain and irregular, over integer arguments only: the
    // output of FormatString is that of the C library given the escaped format.
    const char alphabet[] = "%%%%-+ #0'19.$*diuxXy ";
    // A fixed seed repeats the same formats on each run with the same C library, so a failure can
    // be reproduced.
    std::srand(20261227);
    for (int round = 0; round < 20000; ++round) {
        // The alphabet has no "n" and no "s", so no conversion writes through an integer or reads
        // one as a string.
        const std::string format = TestSupport::RandomFormat(alphabet, 6);
        // Only 12 arguments are passed below; a format such as "%19$d" would read one that does
        // not exist.
        if (NamesAPositionBeyond(format, 12)) {
            continue;
        }
        std::string escaped;
        const char* used = EscapeStrayPercents(format.c_str(), escaped) ? escaped.c_str() : format.c_str();
        static char expected[16384];
        const int written = std::snprintf(expected, sizeof expected, used, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
        // Has to stop the test here: a negative count would turn into a huge length in the string
        // built next.
        ASSERT_GE(written, 0) << format;
        // snprintf returns the length of the whole text, even when it stored less. A width of
        // 99999 reports 99999 but stores 16383 characters, the same limit at which FormatString
        // cuts.
        EXPECT_EQ(std::string(expected, std::min<int>(written, sizeof expected - 1)),
                  Format(format.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12))
            << format;
    }
}
