// DebugHelpCandidates.h - where the debug-help provider is looked for, the lock around its use and
// the calls into the loaded instance.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Platform/ServiceSlot.h"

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

// Withdraws the loaded instance (see ServiceSlot.h), which unloads the provider; Instance() answers
// null from then on. Installed as the release of the structured-exception services.
QORCORE_INTERNAL void WithdrawDebugHelp() noexcept;

// A call of an operation of the loaded instance; see ServiceSlot.h for when it is refused.
using DebugHelpCall = Qor::Platform::ServiceSlot<DebugHelp>::Call;

// "Microsoft.DebugHelp", under which the loader logs and its warnings are raised.
QORCORE_INTERNAL extern const char* const kDebugHelpLogName;

} // namespace MSWindows
