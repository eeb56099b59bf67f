// Library.cpp - library start-up, shut-down, unload, the process flags and the fatal exit.
#include "Infrastructure/QorCore/Library.h"

#include "Frame/Globals.h"
#include "Frame/LibraryState.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/SEHAdapter.h"
#include "Infrastructure/QorCore/Singleton.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/DebugOutput.h"
#include "Platform/ExitList.h"
#include "Platform/LoadOrder.h"
#include "Platform/ProcessState.h"
#include "Platform/UpwardCalls.h"

#include <atomic>
#include <cstdlib>
#include <iostream>

namespace Qor {
namespace Core {

namespace {

// Streams must be ready before any prioritised constructor writes to them.
std::ios_base::Init g_streamsInit QOR_INIT(STREAMS);

// Other threads still run while exit handlers do, so the flags are atomics.
std::atomic<bool> g_firstInitialize{true};
std::atomic<bool> g_shutDown{false};

const char* const kUnloadWarning =
    "Calling Qor::Core::Shutdown from QorCore.dll unload.  This may result in "
    "false memory leak reporting.  To avoid this call Qor::Core::Shutdown when "
    "the application is exiting but not from an ::atexit() handler (e.g. from"
    "ExitInstance)";

// Runs one step of the unload handler; nothing may escape into the exit machinery. The handler
// runs with cancellation disabled, so what is caught here is never a thread's cancellation.
template <class Step> void Guarded(Step step) noexcept
{
    try {
        step();
    } catch (...) {
        // The process is going away; there is nobody left to tell.
    }
}

// The terminate handler ends the process through Exit.
class ExitProvider final : public Platform::ProcessExit {
public:
    void Exit(int status) override { Core::Exit(status); }
};

QOR_INIT_FUNCTION(HOOKS) void PublishExit() { Platform::PublishProvider<Platform::ProcessExit, ExitProvider>(); }

QOR_INIT_FUNCTION(ATTACH) void QorCoreProcessAttach()
{
    // Runs at dlclose and at exit, before the statics go.
    Platform::RegisterModuleExitHandler([] { OnLibraryUnload(); });
}

} // namespace

void Initialize()
{
    if (g_firstInitialize.load()) {
        StartupError error(AlertInfo::eERROR);
        error.CreateCallStack();
        try {
            throw StartupError(error);
        } catch (const StartupError&) {
            std::cout << "Error handling started up via initial throw..." << std::endl;
        }
        g_firstInitialize.store(false);
    }
    MSWindows::SEHAdapter::Instance().Initialize();
}

void Shutdown()
{
    if (g_shutDown.load()) {
        return;
    }
    // A failing singleton ends the destruction; the rest are only unregistered. A cancellation of
    // the calling thread goes on and leaves the library not shut down.
    Platform::CallSwallowing([] { SingletonRegistry::DestroyAllSingletons(); });
    if (LogManager* logManager = LogManager::Instance()) {
        logManager->Shutdown();
    }
    if (Globals* globals = Globals::Instance()) {
        globals->Remove<LogManager>("LogManager");
    }
    g_shutDown.store(true);
}

void Exit(int status)
{
    if (Platform::MarkExiting() || IsUnloading()) {
        // Already inside exit or unload processing: never run the exit list twice.
        std::cout.flush();
        std::cerr.flush();
        std::_Exit(status);
    }
    std::exit(status);
}

void OnLibraryUnload() noexcept
{
    // The thread that unloads may be cancellable; a cancellation waits until the handler is done.
    const Platform::CancellationDisabled noCancellation;
    Platform::MarkUnloading();
    if (!g_shutDown.load()) {
        Platform::OutputDebugString(kUnloadWarning);
        Guarded([] { Shutdown(); });
    }
    Guarded([] { MSWindows::SEHAdapter::Instance().Shutdown(); });
    Platform::CallProvider(&Platform::FaultServices::ReleaseDebugHelp);
    Guarded([] {
        if (Globals* globals = Globals::Instance()) {
            globals->DestroyAll();
        }
    });
}

} // namespace Core
} // namespace Qor

extern "C" {

void InitializeQorCore() { Qor::Core::Initialize(); }

void ShutdownQorCore() { Qor::Core::Shutdown(); }

bool IsQorCoreDebug() { return false; }
}
