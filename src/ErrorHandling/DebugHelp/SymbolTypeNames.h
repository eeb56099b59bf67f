// SymbolTypeNames.h - the type names that symbol values treat apart (internal).
//
// Names are compared after normalising: without "__cxx11::" (libstdc++'s inline namespace) and
// without blanks, so "std::__cxx11::basic_string<char, ...>" matches "std::basic_string<char,...>".
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace MSWindows {

QORCORE_INTERNAL std::string NormalisedTypeName(const std::string& name);

enum class StringKind { None, Narrow, Wide };

// Narrow for std::string, Wide for std::wstring, None for any other name.
QORCORE_INTERNAL StringKind StringKindOf(const std::string& typeName);
// Whether the name is one of the six narrow and wide string streams.
QORCORE_INTERNAL bool IsStringStream(const std::string& typeName);
// Whether variables of this type are never shown: the code context, the error and its pointer.
QORCORE_INTERNAL bool IsSkippedType(const std::string& typeName);

} // namespace MSWindows
