// FuzzSupport.cpp - starts the library once per fuzz process, with its log entries dropped, and reports broken properties.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Shown every log entry in place of the default log files: the targets raise errors by the
// thousand a second, and every raised error is logged.
class DroppingLogHandler : public IQorLogHandler {
public:
    void LoggerTreeChanged() override {}
    void HandleLogEntry(const QorLogEntry&) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Registered before the start-up, which logs too; the log manager exists once the library is
    // loaded. Never destroyed: the library may deliver entries while the process exits.
    static DroppingLogHandler& handler = *new DroppingLogHandler;
    Qor::Core::LogManager::Instance()->RegisterHandler(&handler);
    InitializeQorCore();
    return 0;
}

namespace QorFuzz {

void Fail(const char* property)
{
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}

} // namespace QorFuzz
