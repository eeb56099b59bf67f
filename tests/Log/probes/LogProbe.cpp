// LogProbe.cpp - a client program that logs while the library unloads and after it shut down.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/Singleton.h"
#include "Platform/DebugOutput.h"

#include <cstdio>
#include <cstring>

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

} // namespace

int main(int argc, char** argv)
{
    Qor::Platform::SetDebugOutputSink(&IgnoreDebugText);
    const char* mode = argc > 1 ? argv[1] : "";
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    InitializeQorCore();
    g_logger = LogManager::Instance()->GetLogger("Probe.Unload");
    if (std::strcmp(mode, "unload") == 0) {
        LogsWhenDestroyed::Instance();
    } else if (std::strcmp(mode, "after-shutdown") == 0) {
        ShutdownQorCore();
        std::printf("manager: %s\n", LogManager::Instance() ? "present" : "none");
        g_logger->WriteLog(QorLogError, "after %d", 1);
        std::printf("\n");
        g_logger->WriteLog(QorLogDebug, "filtered");
    } else {
        return 2;
    }
    std::printf("main done\n");
    return 0;
}
