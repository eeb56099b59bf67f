// NamedMutex.cpp - the shared-memory name of a named mutex.
#include "Platform/NamedMutex.h"

#include "Platform/PercentEncoding.h"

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
    return "/QorCore." + PercentEncoded(kernelObjectName, KeptAsIs);
}

} // namespace Platform
} // namespace Qor
