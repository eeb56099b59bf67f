// NamedMutex.cpp - the shared-memory name of a named mutex.
#include "Platform/NamedMutex.h"

namespace Qor {
namespace Platform {

namespace {

bool KeptAsIs(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '.' || byte == '_' || byte == '-';
}

} // namespace

std::string NamedMutex::SharedMemoryName(const std::string& kernelObjectName)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string name = "/QorCore.";
    for (const char c : kernelObjectName) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (KeptAsIs(byte)) {
            name += c;
        } else {
            name += '%';
            name += kHex[byte >> 4];
            name += kHex[byte & 0xF];
        }
    }
    return name;
}

} // namespace Platform
} // namespace Qor
