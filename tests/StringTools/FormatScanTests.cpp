// FormatScanTests.cpp - the one-pass shape of a format and the formatter of simple formats, each
// against the path it stands in for: the byte-wise plain-format check and the C library.
#include "Infrastructure/QorCore/FormatString.h"
#include "StringTools/FormatScan.h"
#include "TestSupport/Formats.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Qor::Core;

namespace {

// The plain-format check that ScanFormat replaces, character by character as it was written.
bool ReferenceIsPlain(const char* format)
{
    // The sets differ on purpose of the check: a character must be in `starts` to follow the
    // percent sign at all, and in `arguments` to end the conversion. A blank is a flag but not a
    // start, so "% d" is refused, while 'n' is a start but no argument, so "%n" fails at the end.
    const std::string flags = "-+ #0'I";
    const std::string starts = "cCdiouxXeEfFgGaAnpPsS.+-#'hlLqjzt0123456789";
    const std::string arguments = "diouxXeEfFgGaAcCsSp";
    const auto in = [](const std::string& set, char c) { return c != '\0' && set.find(c) != std::string::npos; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (const char* c = format;;) {
        while (*c != '%') {
            if (*c++ == '\0') {
                return true;
            }
        }
        ++c;
        if (*c == '%') {
            ++c;
            continue;
        }
        // The terminator is in no set, so a format ending in a single percent sign is refused here
        // and the scan does not run past the end.
        if (!in(starts, *c)) {
            return false;
        }
        while (in(flags, *c)) {
            ++c;
        }
        while (digit(*c)) {
            ++c;
        }
        // The digits after the point are optional, so "%.d" passes. An asterisk is accepted
        // neither here nor as a width.
        if (*c == '.') {
            for (++c; digit(*c); ++c) {
            }
        }
        if (*c == 'h' || *c == 'l') {
            // A doubled letter, hh or ll, counts as one length modifier. In a mixed "hl" only the
            // h is taken, and the l then fails as a conversion character.
            c += c[1] == *c ? 2 : 1;
        } else if (in("LqjzZt", *c)) {
            ++c;
        }
        if (!in(arguments, *c++)) {
            return false;
        }
    }
}

bool ReferenceIsSimple(const std::string& format)
{
    // Stepping by two skips the character after the percent sign, so the second half of "%%" does
    // not start a conversion of its own. The size check comes first because strchr would also
    // match a zero character with the end of its set.
    for (std::size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at + 2)) {
        if (at + 1 == format.size() || std::strchr("%sdiu", format[at + 1]) == nullptr) {
            return false;
        }
    }
    return true;
}

// What the C library writes for the format into FormatString's largest buffer.
std::string Printed(const char* format, ...)
{
    // Static keeps the 16 KB off the stack. Each call overwrites it, which is fine because the
    // result is returned as a copy.
    static char buffer[16384];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what it stored. A 20000
    // character result is thus limited to the 16383 bytes that fit before the terminator.
    return written < 0 ? "previous" : std::string(buffer, std::min<int>(written, sizeof buffer - 1));
}

} // namespace

TEST(FormatScan, ShapesAgreeWithTheCharacterwisePlainCheck)
{
    // The percent sign is repeated so that random formats of a few characters often contain
    // conversions, and the other characters are the flags, digits, modifiers and conversions that
    // the checks tell apart, plus a few that are none of these.
    const char alphabet[] = "%%%%%%-+ #0'I19.$*diouxXcsSpnhlLqjzZtwy a\xE9";
    // A fixed seed makes std::rand give the same sequence on each run with the same C library.
    std::srand(20261228);
    for (int round = 0; round < 50000; ++round) {
        const std::string format = TestSupport::RandomFormat(alphabet, 8);
        const FormatShape shape = ScanFormat(format.c_str());
        // A simple format is also a plain one, so the plain check has to agree with both eSIMPLE
        // and ePLAIN, and the next line then separates the two.
        ASSERT_EQ(ReferenceIsPlain(format.c_str()), shape != FormatShape::eOTHER) << format;
        ASSERT_EQ(ReferenceIsSimple(format), shape == FormatShape::eSIMPLE) << format;
        if (shape != FormatShape::eOTHER) {
            std::string escaped;
            // A format accepted as plain has no stray percent sign, so EscapeStrayPercents must
            // find nothing to change in it.
            ASSERT_FALSE(EscapeStrayPercents(format.c_str(), escaped)) << format;
        }
    }
}

TEST(FormatScan, ShapesOfTypicalFormats)
{
    // A width, a length modifier or a floating-point conversion makes a format plain but not
    // simple. "50% done" is eOTHER because a blank may not directly follow the percent sign, and
    // "%1$s" because the dollar sign is no conversion character.
    const struct {
        const char* format;
        FormatShape shape;
    } cases[] = {
        {"", FormatShape::eSIMPLE},
        {"no conversions", FormatShape::eSIMPLE},
        {"entry %d of %s, %u%% and %i", FormatShape::eSIMPLE},
        {"%s %d %f", FormatShape::ePLAIN},
        {"%5d", FormatShape::ePLAIN},
        {"%ld", FormatShape::ePLAIN},
        {"%n", FormatShape::eOTHER},
        {"50% done", FormatShape::eOTHER},
        {"trailing %", FormatShape::eOTHER},
        {"%1$s", FormatShape::eOTHER},
        {"%*d", FormatShape::eOTHER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shape, ScanFormat(c.format)) << c.format;
    }
}

TEST(FormatScan, SimpleFormatsGiveTheCLibrarysBytes)
{
    // The lengths lie around the limit of 16383 characters: 16380 leaves room for three more, so
    // "%s=%u%%" is cut inside a longer number, 16383 fills the buffer exactly, and 20000 is cut
    // within the text itself.
    const std::string nearBuffer(16380, 'b');
    const std::string wholeBuffer(16383, 'c');
    const std::string pastBuffer(20000, 'd');
    const std::vector<std::string> texts = {"", "x", "the benchmark", std::string("caf\xC3\xA9"), nearBuffer,
                                            wholeBuffer, pastBuffer};
    const std::vector<int> numbers = {0, 1, -1, 42, 1000000, INT_MAX, INT_MIN};
    // Each format with the order of its arguments: the text first, or a number first.
    const struct {
        const char* format;
        bool textFirst;
    } formats[] = {{"%s", true},      {"%d", false},        {"%i", false},           {"%u", false}, {"abc", true},
                   {"%s=%u%%", true}, {"%%%s%%%i", true},   {"entry %d of %s", false}, {"%d%s%d", false}};
    for (const std::string& text : texts) {
        for (const int number : numbers) {
            for (const auto& f : formats) {
                // The arguments must match the conversions in type and order, so the flag picks
                // the call. Formats that use fewer arguments are fine, as printf ignores the
                // surplus; only "%d%s%d" reads the third.
                const std::string expected = f.textFirst ? Printed(f.format, text.c_str(), number)
                                                         : Printed(f.format, number, text.c_str(), number);
                const std::string actual = f.textFirst ? TestSupport::FormatThroughList(f.format, text.c_str(), number)
                                                       : TestSupport::FormatThroughList(f.format, number, text.c_str(), number);
                ASSERT_EQ(expected, actual) << f.format << " " << text.size() << " " << number;
            }
        }
    }
}

TEST(FormatScan, SimpleFormatsOfNullAndLongLiterals)
{
    const char* const none = nullptr;
    // The expected text is written out instead of taken from Printed, because the C standard does
    // not define %s with a null pointer.
    EXPECT_EQ("(null)|", TestSupport::FormatThroughList("%s|", none));
    // The literal alone exceeds the 16383 characters that fit, so the output is cut before the %d
    // and the number never appears.
    const std::string longLiteral(16390, 'L');
    EXPECT_EQ(Printed((longLiteral + "%d").c_str(), 7), TestSupport::FormatThroughList((longLiteral + "%d").c_str(), 7));
    EXPECT_EQ(std::string(16383, 'L'), TestSupport::FormatThroughList((longLiteral + "%d").c_str(), 7));
}

TEST(FormatScan, TryFormatOfSimpleFormatsAtEveryBufferSize)
{
    for (int size = 1; size <= 20; ++size) {
        std::string output = "kept";
        std::string expected = "kept";
        char buffer[32];
        // The full text "entry -17 of it" has 15 characters, and snprintf returns 15 at every
        // size. Sizes 1 to 15 lack room for the terminator, so the result is -1 and the output
        // stays "kept"; from 16 on the call succeeds.
        const int printed = std::snprintf(buffer, static_cast<std::size_t>(size), "entry %d of %s", -17, "it");
        const std::int32_t result = TestSupport::TryThroughList(output, size, "entry %d of %s", -17, "it");
        if (printed < size) {
            expected.assign(buffer, static_cast<std::size_t>(printed));
            EXPECT_EQ(printed, result) << size;
        } else {
            EXPECT_EQ(-1, result) << size;
        }
        EXPECT_EQ(expected, output) << size;
    }
}
