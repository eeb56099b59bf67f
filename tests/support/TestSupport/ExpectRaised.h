// ExpectRaised.h - checks that a call raises an error of a given class and hands the error back.
#pragma once

#include "Infrastructure/QorCore/Cancellation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

namespace TestSupport {

// What the exception being handled is, for a failure message: its class and what() text.
std::string DescribeCurrentException();

// Runs work() and returns a copy of the E (or the class derived from E) it raised, for further
// checks. When it raises nothing, or something that is not an E, a non-fatal failure is recorded at
// the caller's line and the result is empty. A cancellation of the thread goes on.
template <class E, class F>
std::optional<E> ExpectRaised(F&& work, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    try {
        std::forward<F>(work)();
    } catch (const E& error) {
        return error;
    } catch (...) {
        Qor::Platform::RethrowIfCancellation();
        ADD_FAILURE_AT(file, line) << "Expected a raised " << typeid(E).name() << ", caught "
                                   << DescribeCurrentException();
        return std::nullopt;
    }
    ADD_FAILURE_AT(file, line) << "Expected a raised " << typeid(E).name() << ", nothing was raised";
    return std::nullopt;
}

} // namespace TestSupport
