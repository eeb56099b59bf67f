// LifecycleProbe.cpp - a client program whose start-up, shut-down and exit the lifecycle tests watch.
// Debugger output is printed to standard output as "[debug] <text>", and each global the registry
// destroys as "destroyed <key>".
#include "Frame/Globals.h"
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/SEHAdapter.h"
#include "Infrastructure/QorCore/Singleton.h"
#include "Platform/DebugOutput.h"
#include "TestSupport/ProbeMain.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace {

void ExitAgainWhileExiting() { Qor::Core::Exit(7); }

void PrintExitingFlag() { std::printf("exiting in exit handler: %d\n", Qor::Core::IsExiting() ? 1 : 0); }

void PrintDestroyed(const std::string& key) { std::printf("destroyed %s\n", key.c_str()); }

void WatchGlobals() { Qor::Core::Globals::Instance()->SetDestroyedHook(&PrintDestroyed); }

// A client singleton that tells whether the log manager still exists when it goes.
struct ProbeSingleton : Qor::Core::Singleton<ProbeSingleton> {
    ~ProbeSingleton() override
    {
        std::printf("singleton destroyed, log manager %s\n", Qor::Core::LogManager::Instance() ? "present" : "gone");
    }
};

std::atomic<bool> g_destroyEntered{false};
std::atomic<bool> g_destroyReleased{false};

// A singleton whose destruction waits at a cancellation point until the main thread lets it go.
struct BlockingSingleton : Qor::Core::Singleton<BlockingSingleton> {
    void Destroy() override
    {
        g_destroyEntered.store(true);
        while (!g_destroyReleased.load()) {
            usleep(1000);
        }
        std::printf("blocking singleton destroyed\n");
        Singleton<BlockingSingleton>::Destroy();
    }
};

void* EndProcess(void*)
{
    std::exit(0);
}

// Another thread ends the process and is cancelled while the unload handler destroys a singleton.
int CancelDuringUnload(const std::vector<std::string>&)
{
    Qor::Platform::SetDebugOutputSink(&TestSupport::PrintDebugText);
    WatchGlobals();
    InitializeQorCore();
    BlockingSingleton::Instance();
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &EndProcess, nullptr) != 0) {
        return 3;
    }
    while (!g_destroyEntered.load()) {
        usleep(1000);
    }
    pthread_cancel(thread);
    g_destroyReleased.store(true);
    void* result = nullptr;
    pthread_join(thread, &result);
    std::printf("exiting thread %s\n", result == PTHREAD_CANCELED ? "cancelled" : "returned");
    _exit(4);
}

void InitializeTwice()
{
    const unsigned before = MSWindows::SEHAdapter::Instance().GetUseCount();
    InitializeQorCore();
    InitializeQorCore();
    std::printf("adapter count raised by %u\n", MSWindows::SEHAdapter::Instance().GetUseCount() - before);
    ShutdownQorCore();
}

void ShutdownTwice()
{
    InitializeQorCore();
    ShutdownQorCore();
    ShutdownQorCore();
}

void FatalExit()
{
    InitializeQorCore();
    ShutdownQorCore();
    Qor::Core::Exit(-1);
}

void PrintExitingFlagInMain()
{
    std::atexit(&PrintExitingFlag);
    std::printf("exiting in main: %d\n", Qor::Core::IsExiting() ? 1 : 0);
}

void ExitWithFlag()
{
    PrintExitingFlagInMain();
    Qor::Core::Exit(3);
}

void UnloadAfterShutdown()
{
    WatchGlobals();
    InitializeQorCore();
    ProbeSingleton::Instance();
    ShutdownQorCore();
}

void UnloadWithoutShutdown()
{
    WatchGlobals();
    InitializeQorCore();
    ProbeSingleton::Instance();
}

void ExitReentered()
{
    InitializeQorCore();
    ShutdownQorCore();
    std::atexit(&ExitAgainWhileExiting);
    Qor::Core::Exit(-1);
}

// A client main: prints the debugger output, runs `body` and says "main done" when it returns.
TestSupport::ProbeMode ClientMain(void (*body)())
{
    return [body](const std::vector<std::string>&) {
        Qor::Platform::SetDebugOutputSink(&TestSupport::PrintDebugText);
        body();
        std::printf("main done\n");
        return 0;
    };
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {
        {"init-twice", ClientMain(&InitializeTwice)},
        {"no-shutdown", ClientMain(&InitializeQorCore)},
        {"shutdown-twice", ClientMain(&ShutdownTwice)},
        {"exit", ClientMain(&FatalExit)},
        {"exit-flag", ClientMain(&ExitWithFlag)},
        {"return-flag", ClientMain(&PrintExitingFlagInMain)},
        {"unload-after-shutdown", ClientMain(&UnloadAfterShutdown)},
        {"unload-without-shutdown", ClientMain(&UnloadWithoutShutdown)},
        {"cancel-during-unload", CancelDuringUnload},
        {"exit-reentered", ClientMain(&ExitReentered)},
    };
}
