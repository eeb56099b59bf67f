// TextFields.h - the splitting and number reading shared by the text forms of Elapse and Time.
#pragma once

#include "Infrastructure/QorCore/Types.h"

#include <string>
#include <vector>

namespace Qor {
namespace Core {
namespace TextFields {

// The text without white space at both ends.
std::string Trimmed(const std::string& text);

// The pieces between every occurrence of the delimiter character; empty pieces are kept.
std::vector<std::string> SplitAt(const std::string& text, char delimiter);

// printf-style formatting of the short numeric texts of Elapse and Time.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The leading decimal digits of a field as strtoull reads them; a field without digits is 0.
uint64 ReadCount(const std::string& field);

} // namespace TextFields
} // namespace Core
} // namespace Qor
