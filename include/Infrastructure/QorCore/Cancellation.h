// Cancellation.h - letting a thread's cancellation through handlers that catch everything.
//
// A cancelled thread unwinds with an exception of the C++ runtime that must never be swallowed:
// every `catch (...)` that can run on such a thread either rethrows or calls one of these.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace Qor {
namespace Platform {

// Called inside a catch handler: rethrows the exception being handled when it is the unwinding
// of a cancelled thread; returns otherwise.
QORCORE_API void RethrowIfCancellation();

// Called inside a catch handler: rethrows a cancellation; otherwise returns the what() text of the
// exception being handled, or `unknown` when it is not a std::exception.
QORCORE_API std::string CurrentExceptionText(const char* unknown = "Unknown Error");

// Runs body(): a cancellation goes on, any other exception is swallowed. Returns whether body
// returned normally.
template <class F> bool CallSwallowing(F&& body)
{
    try {
        body();
        return true;
    } catch (...) {
        RethrowIfCancellation();
        return false;
    }
}

} // namespace Platform
} // namespace Qor
