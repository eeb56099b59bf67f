// Formats.h - printf-style formatting through the va_list entries, and random formats.
#pragma once

#include <cstdint>
#include <string>

namespace TestSupport {

// FormatStringVarArgs into an output that held "previous", so that formats the compiler would
// flag can be tested.
std::string FormatThroughList(const char* format, ...);

// TryFormat with a buffer of bufferSize bytes.
std::int32_t TryThroughList(std::string& output, int bufferSize, const char* format, ...);

// 1 to `longest` characters of the alphabet, drawn with std::rand: first the length, then each
// character.
std::string RandomFormat(const std::string& alphabet, int longest);

} // namespace TestSupport
