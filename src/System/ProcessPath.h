// ProcessPath.h - the process folder and file name taken from the executable's path (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace Qor {
namespace Core {

// The process folder when the executable's path is unknown: the current directory in Windows
// form, which the host conversion turns into "./" where a file is made.
QORCORE_INTERNAL extern const char* const kFallbackProcessPath;

// The folder of `executable`, ending with a separator; kFallbackProcessPath for an empty text.
QORCORE_INTERNAL std::string ProcessFolderOf(const std::string& executable);

} // namespace Core
} // namespace Qor
