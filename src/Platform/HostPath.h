// HostPath.h - mapping of library path texts to host paths, and lexical absolute paths.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <optional>
#include <string>

namespace Qor {
namespace Platform {

// The syntax a path text is written in: Windows form (both separators) or host form.
enum class EPathSyntax { eNT, eUNIX };

// The host path of `text`. A text holding a NUL has no host form (nullopt). Other UNIX texts are
// returned unchanged. NT texts: an empty text, a UNC text (two leading backslashes) and a drive text
// (an ASCII letter and ":" at the start) have no host form; otherwise every backslash becomes "/"
// and every other byte stays, ":" included.
QORCORE_INTERNAL std::optional<std::string> ToHostPath(const std::string& text, EPathSyntax syntax);

// `hostPath` made absolute: a text not starting with "/" is taken relative to the working
// directory; then empty and "." components are dropped and ".." removes the component before it
// (never above the root). The result ends with "/" exactly when `hostPath` does (or is "/").
// Symbolic links are not followed. nullopt when the working directory cannot be read.
QORCORE_INTERNAL std::optional<std::string> AbsoluteHostPath(const std::string& hostPath);

} // namespace Platform
} // namespace Qor
