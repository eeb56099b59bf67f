// LifecycleProbe.cpp - a client program whose start-up, shut-down and exit the lifecycle tests watch.
// Debugger output is printed to standard output as "[debug] <text>".
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/SEHAdapter.h"
#include "Platform/DebugOutput.h"
#include "PrintDebugText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

void ExitAgainWhileExiting() { Qor::Core::Exit(7); }

} // namespace

int main(int argc, char** argv)
{
    Qor::Platform::SetDebugOutputSink(&PrintDebugText);
    const char* mode = argc > 1 ? argv[1] : "";
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (std::strcmp(mode, "init-twice") == 0) {
        const unsigned before = MSWindows::SEHAdapter::Instance().GetUseCount();
        InitializeQorCore();
        InitializeQorCore();
        std::printf("adapter count raised by %u\n", MSWindows::SEHAdapter::Instance().GetUseCount() - before);
        ShutdownQorCore();
    } else if (std::strcmp(mode, "no-shutdown") == 0) {
        InitializeQorCore();
    } else if (std::strcmp(mode, "shutdown-twice") == 0) {
        InitializeQorCore();
        ShutdownQorCore();
        ShutdownQorCore();
    } else if (std::strcmp(mode, "exit") == 0) {
        InitializeQorCore();
        ShutdownQorCore();
        Qor::Core::Exit(-1);
    } else if (std::strcmp(mode, "exit-reentered") == 0) {
        InitializeQorCore();
        ShutdownQorCore();
        std::atexit(&ExitAgainWhileExiting);
        Qor::Core::Exit(-1);
    } else {
        return 2;
    }
    std::printf("main done\n");
    return 0;
}
