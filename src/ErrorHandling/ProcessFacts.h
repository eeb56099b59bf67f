// ProcessFacts.h - where code contexts take the facts of the running process from (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace Qor {
namespace Core {

// The facts a code context carries about the process, thread, host and operating system, as
// texts; an empty text is left out of the context.
struct ProcessFacts {
    std::string processName;
    std::string processId;
    std::string threadName;
    std::string threadId;
    std::string operatingSystem;
    std::string hostName;
};

// Fills the facts for the calling thread. Called on any thread, outside every lock of the error
// machinery; it must not raise.
typedef void (*ProcessFactsSource)(ProcessFacts& facts);

// The process-facts service installs its source while it exists; without one, code contexts carry
// no facts. Install returns the source it replaced; Uninstall removes `source` only when it is the
// installed one.
QORCORE_INTERNAL ProcessFactsSource InstallProcessFactsSource(ProcessFactsSource source);
QORCORE_INTERNAL void UninstallProcessFactsSource(ProcessFactsSource source);

} // namespace Core
} // namespace Qor
