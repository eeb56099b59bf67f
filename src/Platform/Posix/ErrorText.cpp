// ErrorText.cpp - error texts from strerror_r.
#include "Platform/ErrorText.h"

#include <cerrno>
#include <cstring>

namespace Qor {
namespace Platform {

namespace {

// strerror_r comes in two forms (XSI returns int, GNU a text); these overloads accept either.
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer)
{
    return result == 0 ? buffer : "Unknown error";
}

[[maybe_unused]] const char* ErrorTextOf(const char* result, const char*)
{
    return result;
}

} // namespace

std::string ErrorMessage(int code)
{
    char buffer[256] = {};
    return ErrorTextOf(strerror_r(code, buffer, sizeof buffer), buffer);
}

bool IsKnownError(int code) { return ::strerrorname_np(code) != nullptr; }

std::string LastErrorMessage()
{
    return ErrorMessage(errno);
}

} // namespace Platform
} // namespace Qor
