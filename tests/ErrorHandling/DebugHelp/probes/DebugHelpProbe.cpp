// DebugHelpProbe.cpp - a program that loads the debug-help provider found beside it (or none) and
// reports what the loader said and did; copies of it run in folders with different providers.
#include "Infrastructure/QorCore/AlertListener.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/UnhandledExceptionFilter.h"
#include "Platform/ExceptionTypes.h"
#include "TestSupport/ProbeMain.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace Qor::Core;

namespace {

// Prints every warning with its log name.
class PrintingListener : public AlertListener {
public:
    void WarningRaised(Warning& warning) override
    {
        std::printf("warning: [%s] %s\n", warning.GetData(AlertInfo::sLOG_NAME).c_str(), warning.GetData(AlertInfo::sMESSAGE).c_str());
    }
};

// Prints the loader's informational entries (its warnings are printed by the listener).
class PrintingHandler : public IQorLogHandler {
public:
    void LoggerTreeChanged() override {}
    void HandleLogEntry(const QorLogEntry& entry) override
    {
        if (entry.LogName == "Microsoft.DebugHelp" && entry.Severity == QorLogInformational) {
            std::printf("log [%s] %d %s\n", entry.LogName.c_str(), static_cast<int>(entry.Severity), entry.Message.c_str());
        }
    }
};

bool ProviderMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libQorDebugHelp.so") != std::string::npos) {
            return true;
        }
    }
    return false;
}

void PrintInstance() { std::printf("instance: %s\n", MSWindows::DebugHelp::Instance() ? "present" : "null"); }

void PrintRaisedCallStack()
{
    try {
        InvalidParameter("probe").RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.DebugHelp");
    } catch (const Error& error) {
        std::printf("call stack: %s\n", error.GetCallStack() ? "present" : "null");
    }
}

// Listener and log handler are in place before the first Initialize loads the provider.
int Load()
{
    PrintingListener listener;
    PrintingHandler handler;
    AlertManager::Instance()->AddAlertListener(listener);
    LogManager::Instance()->RegisterHandler(&handler);
    Initialize();
    std::printf("provider mapped: %s\n", ProviderMapped() ? "yes" : "no");
    PrintInstance();
    PrintInstance();
    PrintRaisedCallStack();
    PrintRaisedCallStack();
    LogManager::Instance()->UnregisterHandler(&handler);
    AlertManager::Instance()->RemoveAlertListener(listener);
    Shutdown();
    return 0;
}

int SearchPath()
{
    std::printf("%s\n", MSWindows::DebugHelp(nullptr).BuildSymbolSearchPath().c_str());
    return 0;
}

// The filter's listener stays for the whole run, which the filter ends.
PrintingListener* volatile g_filterListener = nullptr;

// Enters the filter with the report limit given; it never returns.
int Filter(const std::vector<std::string>& arguments)
{
    g_filterListener = new PrintingListener;
    AlertManager::Instance()->AddAlertListener(*g_filterListener);
    Initialize();
    if (!arguments.empty()) {
        AlertManager::SetMaxFatalErrorReports(std::stoi(arguments[0]));
    }
    Qor::Platform::CONTEXT context = {};
    Qor::Platform::EXCEPTION_RECORD record = {};
    Qor::Platform::EXCEPTION_POINTERS pointers = {&record, &context};
    QorUnhandledExceptionFilter(&pointers);
    std::printf("filter returned\n");
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {{"load", [](const std::vector<std::string>&) { return Load(); }},
            {"searchpath", [](const std::vector<std::string>&) { return SearchPath(); }},
            {"filter", Filter}};
}
