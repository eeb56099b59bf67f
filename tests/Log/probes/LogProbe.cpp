// LogProbe.cpp - a client program that logs while the library unloads and after it shut down.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/Singleton.h"
#include "Platform/DebugOutput.h"
#include "TestSupport/ProbeMain.h"

#include <cstdio>

using namespace Qor::Core;

namespace {

// Deliberately leaked: the program's own statics are destroyed before the library unloads.
boost::shared_ptr<Logger>& g_logger = *new boost::shared_ptr<Logger>;

// Destroyed by the library's shut-down, which the unload handler runs when the client did not.
class LogsWhenDestroyed : public Singleton<LogsWhenDestroyed> {
public:
    ~LogsWhenDestroyed() override
    {
        std::printf("unloading: %d, new logger: %s\n", IsUnloading() ? 1 : 0,
                    LogManager::Instance()->GetLogger("Probe.New") ? "yes" : "none");
        g_logger->WriteLog(QorLogWarning, "from %s", "a destructor");
    }
};

void IgnoreDebugText(const char*) {}

// Starts the library with a logger of its own, runs `body` and says "main done" when it returns.
TestSupport::ProbeMode ClientMain(void (*body)())
{
    return [body](const std::vector<std::string>&) {
        Qor::Platform::SetDebugOutputSink(&IgnoreDebugText);
        InitializeQorCore();
        g_logger = LogManager::Instance()->GetLogger("Probe.Unload");
        body();
        std::printf("main done\n");
        return 0;
    };
}

void LogAtUnload() { LogsWhenDestroyed::Instance(); }

void LogAfterShutdown()
{
    ShutdownQorCore();
    std::printf("manager: %s\n", LogManager::Instance() ? "present" : "none");
    g_logger->WriteLog(QorLogError, "after %d", 1);
    std::printf("\n");
    g_logger->WriteLog(QorLogDebug, "filtered");
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {{"unload", ClientMain(&LogAtUnload)}, {"after-shutdown", ClientMain(&LogAfterShutdown)}};
}
