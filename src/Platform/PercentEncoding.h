// PercentEncoding.h - names turned into one file-name component by percent-encoding.
#pragma once

#include <string>

namespace Qor {
namespace Platform {

// `text` with every byte that `kept` refuses written as '%' and two upper-case hex digits.
std::string PercentEncoded(const std::string& text, bool (*kept)(unsigned char byte));

} // namespace Platform
} // namespace Qor
