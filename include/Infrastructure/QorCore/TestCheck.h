// TestCheck.h - the checks of self-test bodies: TEST_CHECK, TestEquals and IsFalse.
#pragma once

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/TestFramework.h"

#include <string>

namespace Qor {
namespace Core {

// Raises a Test::Failure with the text under the context and the log name
// "Qor.Core.Test.Failure", not handled in place: it is thrown, except while the library exits or
// unloads, when it is written to standard error and the call returns.
QORCORE_API void RaiseTestFailure(const CodeContext& context, const std::string& text);

// Raise the failure "expected: 3 but was: 4" when the values differ; the numbers are written with
// the default stream format (six significant digits).
QORCORE_API void TestEquals(int expected, int actual, const CodeContext& context);
// Raise "expected: 1 within a delta of: 0.05 but was: 1.1" when |expected - actual| > delta
// (computed in the arguments' type); a NaN passes.
QORCORE_API void TestEquals(float expected, float actual, float delta, const CodeContext& context);
QORCORE_API void TestEquals(double expected, double actual, double delta, const CodeContext& context);

// The negation of its argument, for checks that decide through a call that they failed.
QORCORE_API bool IsFalse(bool value);

} // namespace Core
} // namespace Qor

// TEST_CHECK(condition) and TEST_CHECK(condition, text): evaluates the condition once and, when it
// is false, raises a Test::Failure at this place whose text is the given one, or else the
// condition's source text as written (the preprocessor collapses runs of blanks to one). A condition
// with a comma outside parentheses, such as a template argument list, needs parentheses of its own.
#define TEST_CHECK(...) QOR_TEST_CHECK_PICK(__VA_ARGS__, QOR_TEST_CHECK_TEXT, QOR_TEST_CHECK_SOURCE, )(#__VA_ARGS__, __VA_ARGS__)

#define QOR_TEST_CHECK_PICK(first, second, form, ...) form
#define QOR_TEST_CHECK_SOURCE(source, condition) QOR_TEST_CHECK_TEXT(source, condition, source)
#define QOR_TEST_CHECK_TEXT(source, condition, text)                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::Qor::Core::RaiseTestFailure(QOR_CODE_CONTEXT(), text);                               \
        }                                                                                          \
    } while (false)
