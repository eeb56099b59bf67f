// PercentEncoding.cpp - the percent-encoding of the names of named objects and registry files.
#include "Platform/PercentEncoding.h"

namespace Qor {
namespace Platform {

std::string PercentEncoded(const std::string& text, bool (*kept)(unsigned char byte))
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (kept(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

} // namespace Platform
} // namespace Qor
