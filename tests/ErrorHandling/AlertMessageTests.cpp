// AlertMessageTests.cpp - message templates of the error- and warning-class patterns and their arguments.
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Warning.h"

#include <boost/format.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

using namespace Qor::Core;

namespace {

// Composes alert messages from templates and arguments and compares them with fixed texts or with
// what Boost.Format gives for the same input. Two alert classes made by the macros cover the
// patterns themselves, while TemplateWarning passes templates chosen by a test to the same
// composition. ExpectAsFormattedDirectly() formats each case both ways and compares the results.
// When composition fails, no exception reaches the caller and the alert keeps a fixed fallback
// message.
QOR_ERROR_CLASS(MeasuredError, LogicError, AlertInfo::eERROR, "%1$5d items at %2$.2f each, %3%");
QOR_WARNING_CLASS(MeasuredWarning, "%2$s: %1$+.1f");

const char* const kFallback = "Failed to construct alert message due to exception.";

// A warning whose template is given at run time, composed as the class patterns compose theirs.
class TemplateWarning : public Warning {
public:
    // The base class is complete before this initializer runs, so ComposeMessage can store its
    // result in the alert; its return value tells whether the template could be applied.
    template <class... A> explicit TemplateWarning(const char* messageTemplate, const A&... args)
        : composed(ComposeMessage(eWARNING, messageTemplate, args...))
    {
    }
    const bool composed;
};

// Boost.Format fed with the values themselves: what the template gave before it moved into the library.
template <class... A> std::string FormattedDirectly(const char* messageTemplate, const A&... args)
{
    // The fold below feeds the arguments one by one, as in format % a % b; with no arguments it is
    // just the format itself.
    boost::format format(messageTemplate);
    (void)(format % ... % args);
    return format.str();
}

template <class... A> void ExpectAsFormattedDirectly(const char* messageTemplate, const A&... args)
{
    // Adds the template to failure output, since many cases share these checks.
    SCOPED_TRACE(messageTemplate);
    const TemplateWarning warning(messageTemplate, args...);
    EXPECT_TRUE(warning.composed);
    EXPECT_EQ(warning.GetData(AlertInfo::sMESSAGE), FormattedDirectly(messageTemplate, args...));
}

// A type of the client's with its own operator<<, which honours the stream's precision.
struct Reading {
    double value;
};
std::ostream& operator<<(std::ostream& out, const Reading& reading) { return out << reading.value << " V"; }

struct Unprintable {};
// Stands for a client's operator that fails halfway through composing a message.
std::ostream& operator<<(std::ostream&, const Unprintable&) { throw std::runtime_error("cannot print"); }

// Has no operator<< of its own, so it prints as its number, 3.
enum Colour { eRED = 3 };

} // namespace

TEST(AlertMessage, ClassPatternsApplyDirectivesToTheirArguments)
{
    // The width 5 pads 42 with three spaces and the precision 2 rounds 3.14159 to 3.14.
    EXPECT_STREQ(MeasuredError(42, 3.14159, std::string("ok")).what(), "   42 items at 3.14 each, ok");
    EXPECT_EQ(MeasuredWarning(2.5, "level").GetData(AlertInfo::sMESSAGE), "level: +2.5");
}

TEST(AlertMessage, IntegersKeepTheirWidthAndSignedness)
{
    // A short widened to int on its way would print ffffffff, so the argument's own type has to
    // survive until it is formatted.
    EXPECT_EQ(TemplateWarning("%x", short(-1)).GetData(AlertInfo::sMESSAGE), "ffff");
    EXPECT_EQ(TemplateWarning("%x", -1).GetData(AlertInfo::sMESSAGE), "ffffffff");
    EXPECT_EQ(TemplateWarning("%x", -1L).GetData(AlertInfo::sMESSAGE), "ffffffffffffffff");
    EXPECT_EQ(TemplateWarning("%1$#x", std::uintptr_t{255}).GetData(AlertInfo::sMESSAGE), "0xff");
    // Boost.Format lets the argument's type decide, so a char stays a character even under %d.
    EXPECT_EQ(TemplateWarning("%d", 'A').GetData(AlertInfo::sMESSAGE), "A");
}

TEST(AlertMessage, EveryKindOfArgumentFormatsAsBoostFormatDoes)
{
    ExpectAsFormattedDirectly("%1$5d|%1$-5d|%1$05d|%1$+d", 42);
    ExpectAsFormattedDirectly("%d %u %o %X", -7, 7u, 8L, 255ULL);
    ExpectAsFormattedDirectly("%x %x %x", static_cast<unsigned char>(200), static_cast<signed char>(-3), 'z');
    ExpectAsFormattedDirectly("%x %d", static_cast<unsigned short>(65535), -5LL);
    ExpectAsFormattedDirectly("%1% %2%", true, false);
    ExpectAsFormattedDirectly("%.2f %e %g %10.3f", 3.14159, 2.5f, 1e-10L, -0.5);
    ExpectAsFormattedDirectly("[%s] [%-6s] [%6s] [%.3s]", "literal", std::string("text"), "x", std::string("abcdef"));
    const char* pointer = "pointed";
    char buffer[] = "buffer";
    // Covers a pointer to const, an array and a pointer to non-const characters, which are
    // different argument types to the template.
    ExpectAsFormattedDirectly("%1% %2% %3%", pointer, buffer, static_cast<char*>(buffer));
    ExpectAsFormattedDirectly("%2% %1% %2%", 1, 2);
    ExpectAsFormattedDirectly("100%% of %1%", 9);
    ExpectAsFormattedDirectly("no arguments");
}

TEST(AlertMessage, OtherTypesGoThroughTheirOperatorWithTheStreamsSettings)
{
    // The precision set by the template has to reach the double printed inside the operator:
    // 1.23456 becomes 1.235.
    EXPECT_EQ(TemplateWarning("%.3f", Reading{1.23456}).GetData(AlertInfo::sMESSAGE), "1.235 V");
    ExpectAsFormattedDirectly("%1% [%1$10s]", Reading{2.5});
    ExpectAsFormattedDirectly("%d %x", eRED, eRED);
    ExpectAsFormattedDirectly("%1% %2%", L'w', u'u');
    const int target = 0;
    ExpectAsFormattedDirectly("%1%", static_cast<const void*>(&target));
}

TEST(AlertMessage, FailureKeepsTheFallbackMessage)
{
    struct Case {
        const char* name;
        // Composed while the array is initialized, so an exception escaping from any case would
        // end the test before the loop.
        TemplateWarning warning;
    } cases[] = {
        {"too few arguments", TemplateWarning("%1% %2%", 1)},
        {"too many arguments", TemplateWarning("%1%", 1, 2)},
        {"bad directive", TemplateWarning("%1$", 1)},
        {"throwing operator<<", TemplateWarning("%1%", Unprintable{})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.warning.composed);
        EXPECT_EQ(c.warning.GetData(AlertInfo::sMESSAGE), kFallback);
        // A failed message must not cost the alert its other data, such as the severity.
        EXPECT_EQ(c.warning.GetSeverity(), AlertInfo::eWARNING);
    }
}
