// TypeNames.cpp - the readable form of a type's name.
#include "Infrastructure/QorCore/Types.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Qor {
namespace Core {

std::string ReadableTypeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return std::string("class ") + (status == 0 && demangled ? demangled.get() : type.name());
}

} // namespace Core
} // namespace Qor
