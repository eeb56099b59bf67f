// TextFields.cpp - splitting and number reading for the time text forms.
#include "Time/TextFields.h"

#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace Qor {
namespace Core {
namespace TextFields {

// Small helpers without shared state that trim and split text, format numbers and read them back,
// each returning a new value.
std::string Trimmed(const std::string& text)
{
    return boost::algorithm::trim_copy(text);
}

std::vector<std::string> SplitAt(const std::string& text, char delimiter)
{
    std::vector<std::string> pieces;
    // Neighbouring delimiters are not merged: "1::2" split at ':' gives "1", "" and "2".
    boost::algorithm::split(pieces, text, [delimiter](char c) { return c == delimiter; });
    return pieces;
}

std::string Format(const char* format, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, so the minimum keeps the copy within the
    // 63 characters stored.
    return length < 0 ? std::string() : std::string(buffer, std::min<size_t>(length, sizeof buffer - 1));
}

uint64 ReadCount(const std::string& field)
{
    return std::strtoull(field.c_str(), nullptr, 10);
}

} // namespace TextFields
} // namespace Core
} // namespace Qor
