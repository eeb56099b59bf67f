// FatalError.h - fatal-error directories and reports (internal).
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Time.h"

#include <cstdint>
#include <string>

namespace Qor {
namespace Core {

// "FatalError_", year, month, day, "_", hour, minute, second (local time, unpadded), `separator`.
QORCORE_INTERNAL std::string FatalErrorDirectoryName(const Time& time, char separator);
// "FatalError_", day, "-", month abbreviation, "-", year, "_", hour, "-", minute, "-", second,
// `separator`.
QORCORE_INTERNAL std::string FallbackFatalErrorDirectoryName(const Time& time, char separator);

// Makes the process's fatal-error directory (named once, at the first call outside unload, under
// the alert manager's base path; during unload under ".\") and returns its name in `path`. The
// directory itself is made 0700, missing levels above it 0777 less the umask. When it cannot be
// made, the fallback under the process directory is tried. True when `path` names a directory.
QORCORE_INTERNAL bool CreateFatalErrorPath(std::string& path);

// `directory` + "ErrorInfo" + the number from 2 on + ".xml".
QORCORE_INTERNAL std::string FatalErrorReportName(const std::string& directory, std::uint32_t number);

// The registered alert manager's OnFatalError: writes the next report of `error` and tells every
// alert listener. Nothing without a manager.
QORCORE_INTERNAL void ReportFatalError(Error& error);

} // namespace Core
} // namespace Qor
