// Demangle.cpp - demangling through the C++ runtime's ABI.
#include "Platform/Demangle.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Qor {
namespace Platform {

std::string Demangle(const char* mangled)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

} // namespace Platform
} // namespace Qor
