// Library.h - starting and stopping the library, its process flags and the fatal exit.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/MemoryLeakDetection.h"
#include "Infrastructure/QorCore/ProcessFlags.h"

extern "C" {
// Qor::Core::Initialize.
QORCORE_API void InitializeQorCore();
// Qor::Core::Shutdown.
QORCORE_API void ShutdownQorCore();
// Always false.
QORCORE_API bool IsQorCoreDebug();
}

namespace Qor {
namespace Core {

// Starts the error machinery (first call: one start-up throw, announced by "Error handling started
// up via initial throw..." on standard output) and counts one more user of the fault adapter
// (every call). Call it from the client's start-up thread.
QORCORE_API void Initialize();
// Stops the library's services once: destroys the singletons, shuts the log manager down and
// removes it. Further calls do nothing. Call it before the process exits, not from an exit handler.
QORCORE_API void Shutdown();

// Sets the exiting flag and ends the process through exit(status), running the exit list; a
// status of -1 is seen by the parent as 255. Called while already exiting or unloading, it flushes
// the standard streams and ends the process at once.
[[noreturn]] QORCORE_API void Exit(int status);

// The error of the first Initialize's start-up throw; it has no Throw of its own, so it is thrown
// as a plain Error. "Inheritance" ends with its own type name.
class QORCORE_API StartupError : public Error {
public:
    explicit StartupError(ESeverity severity = eERROR) : Error(severity) { AppendOwnType<StartupError>(); }
    StartupError(const FieldMap& data, const ContextStack& callStack, const ContextStack& unwindStack)
        : Error(data, callStack, unwindStack)
    {
    }

protected:
    explicit StartupError(BaseConstruction) : StartupError() {}
};

} // namespace Core
} // namespace Qor
