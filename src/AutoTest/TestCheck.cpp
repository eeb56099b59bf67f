// TestCheck.cpp - raising the failures of self-test checks.
#include "Infrastructure/QorCore/TestCheck.h"

#include <cmath>
#include <sstream>

namespace Qor {
namespace Core {

// Turns a check that does not hold into a raised Test::Failure carrying the caller's code context.
// The TestEquals overloads build the message text and pass it to RaiseTestFailure; the two
// floating-point ones share TestWithin.
void RaiseTestFailure(const CodeContext& context, const std::string& text)
{
    Test::Failure failure(text);
    failure.RaiseError(context, "Qor.Core.Test.Failure", false);
}

void TestEquals(int expected, int actual, const CodeContext& context)
{
    if (expected != actual) {
        std::ostringstream text;
        text << "expected: " << expected << " but was: " << actual;
        RaiseTestFailure(context, text.str());
    }
}

namespace {

template <class Number> void TestWithin(Number expected, Number actual, Number delta, const CodeContext& context)
{
    // A difference of exactly delta passes: expected 1.0, actual 1.5 and delta 0.5 give 0.5 > 0.5,
    // which is false.
    if (std::fabs(expected - actual) > delta) {
        std::ostringstream text;
        text << "expected: " << expected << " within a delta of: " << delta << " but was: " << actual;
        RaiseTestFailure(context, text.str());
    }
}

} // namespace

void TestEquals(float expected, float actual, float delta, const CodeContext& context)
{
    TestWithin(expected, actual, delta, context);
}

void TestEquals(double expected, double actual, double delta, const CodeContext& context)
{
    TestWithin(expected, actual, delta, context);
}

bool IsFalse(bool value) { return !value; }

} // namespace Core
} // namespace Qor
