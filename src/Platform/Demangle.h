// Demangle.h - the readable form of a mangled C++ name.
#pragma once

#include <string>

namespace Qor {
namespace Platform {

// The demangled form of `mangled`, or `mangled` itself when it cannot be demangled.
std::string Demangle(const char* mangled);

} // namespace Platform
} // namespace Qor
