// Texts.h - small text checks and views shared by the tests.
#pragma once

#include <string>

namespace TestSupport {

// The bytes as two lower-case hexadecimal digits each, with nothing in between ("" for none).
std::string Hex(const std::string& bytes);

// Whether `piece` stands anywhere in `text`; the empty piece stands in every text.
bool Contains(const std::string& text, const std::string& piece);

} // namespace TestSupport
