// Texts.cpp - bytes shown in hexadecimal, and the search for a piece of text.
#include "TestSupport/Texts.h"

namespace TestSupport {

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

} // namespace TestSupport
