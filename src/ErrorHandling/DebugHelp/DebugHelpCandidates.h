// DebugHelpCandidates.h - where the debug-help provider is looked for, and the lock around its use.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Mutex.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace MSWindows {

// The provider's file name.
QORCORE_INTERNAL extern const char* const kDebugHelpFileName;

// The files to load, in order: the process folder's provider, the two "Debugging Tools" folders of
// `programFiles` (only an absolute one), the library folder's provider, each when `exists` says so,
// and last the bare name for the dynamic loader's search. Both folders end with "/".
QORCORE_INTERNAL std::vector<std::string> DebugHelpCandidates(const std::string& processFolder,
                                                              const std::optional<std::string>& programFiles,
                                                              const std::string& libraryFolder,
                                                              const std::function<bool(const std::string&)>& exists);

// The process-wide lock around every use of the provider, a load-tier object.
QORCORE_INTERNAL Qor::Core::Mutex& DebugHelpLock();

// "Microsoft.DebugHelp", under which the loader logs and its warnings are raised.
QORCORE_INTERNAL extern const char* const kDebugHelpLogName;

} // namespace MSWindows
