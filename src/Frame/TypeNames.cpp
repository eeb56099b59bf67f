// TypeNames.cpp - the readable form of a type's name.
#include "Infrastructure/QorCore/Types.h"
#include "Platform/Demangle.h"

namespace Qor {
namespace Core {

std::string ReadableTypeName(const std::type_info& type) { return "class " + Platform::Demangle(type.name()); }

} // namespace Core
} // namespace Qor
