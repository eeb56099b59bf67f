// Formats.cpp - printf-style formatting through the va_list entries, and random formats.
#include "TestSupport/Formats.h"

#include "Infrastructure/QorCore/FormatString.h"

#include <cstdarg>
#include <cstdlib>

namespace TestSupport {

// Wraps the library's va_list formatters in variadic functions, so tests can call them with
// ordinary arguments, and builds random format strings from an alphabet. Each wrapper ends its
// va_list before it returns the result.
std::string FormatThroughList(const char* format, ...)
{
    std::string output = "previous";
    va_list args;
    va_start(args, format);
    Qor::Core::FormatStringVarArgs(output, format, args);
    va_end(args);
    return output;
}

std::int32_t TryThroughList(std::string& output, int bufferSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::int32_t result = Qor::Core::TryFormat(output, format, args, bufferSize);
    va_end(args);
    return result;
}

std::string RandomFormat(const std::string& alphabet, int longest)
{
    std::string format;
    // With longest 4 the remainder is 0 to 3, so the length is 1 to 4. Both `longest` and the
    // alphabet's size must be above zero, as each is a divisor.
    for (int length = 1 + std::rand() % longest; length > 0; --length) {
        format += alphabet[static_cast<std::size_t>(std::rand()) % alphabet.size()];
    }
    return format;
}

} // namespace TestSupport
