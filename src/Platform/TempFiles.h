// TempFiles.h - the folder of temporary files, a private folder in it, and unique new files.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace Qor {
namespace Platform {

// The folder of temporary files: $TMPDIR when it is set and not empty (ignored in secure-execution
// mode), else "/tmp/"; it always ends with "/".
QORCORE_INTERNAL std::string TempDirectory();

// A folder of this process's own inside TempDirectory(), made with mode 0700 by mkdtemp on first
// use and removed at exit when it is empty; it ends with "/". Names chosen inside it cannot be
// taken over by another user. Empty when it cannot be made. Any thread may call it.
QORCORE_INTERNAL std::string PrivateTempDirectory();

// Creates a new empty file named `folder` + `prefix` + six random characters (mkstemp, mode 0600),
// closes it and stores its name in `name`. False, `name` unchanged, when no file could be made.
QORCORE_INTERNAL bool CreateUniqueFile(const std::string& folder, const std::string& prefix, std::string& name);

} // namespace Platform
} // namespace Qor
