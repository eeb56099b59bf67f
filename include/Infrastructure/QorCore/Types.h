// Types.h - basic integer types and the type-name texts used to key alerts and globals.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>
#include <typeinfo>

namespace Qor {
namespace Core {

// 64-bit counts; distinct from long so that overloads on long and long long stay distinct.
typedef long long int64;
typedef unsigned long long uint64;

// The decorated (mangled) name of a type: one distinct printable text per type, the same in every
// module, containing only [A-Za-z0-9_]. It keys "Inheritance", the registry of globals, the alert
// manager's records, error handlers and warning limits. Two anonymous-namespace types of the same
// name in different files share one text.
inline const char* RawTypeName(const std::type_info& type) { return type.name(); }
template <class T> const char* RawTypeName() { return typeid(T).name(); }

// The readable name of a type: "class " followed by the demangled name ("class Qor::Core::LogicError").
QORCORE_API std::string ReadableTypeName(const std::type_info& type);

} // namespace Core
} // namespace Qor
