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

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// Takes every entry and does nothing with it, so that the raising threads write no log file.
class DroppingHandler : public IQorLogHandler {
public:
    void HandleLogEntry(const QorLogEntry&) override {}
    void LoggerTreeChanged() override {}
};

// Kept to the end of the process, and the log manager's removal does not unregister it.
DroppingHandler& g_droppingHandler = *new DroppingHandler;

constexpr int kWalkers = 4;
constexpr std::uint64_t kRounds = 2;

// Rounds done by each walker, whether they are to stop, and the walkers themselves (kept to the end
// of the process).
std::array<std::atomic<std::uint64_t>, kWalkers> g_rounds{};
std::atomic<bool> g_stopWalkers{false};
std::vector<std::thread>& g_walkers = *new std::vector<std::thread>;

// Stops and joins the walkers once the library's exit handlers and statics are done, and before
// the leak check of the AddressSanitizer build, which cannot read what the provider's libraries
// keep per thread and fails on a thread that still has it. Registered before the library is
// loaded (the executable's pre-initialisation runs first), so it runs after the library's exit
// handlers.
void JoinWalkers()
{
    g_stopWalkers.store(true);
    for (std::thread& walker : g_walkers) {
        walker.join();
    }
}

void RegisterWalkerJoin(int, char**, char**) { std::atexit(&JoinWalkers); }

__attribute__((section(".preinit_array"), used)) void (*const g_registerWalkerJoin)(int, char**, char**) =
    &RegisterWalkerJoin;

// Captures the call stack of its own thread and raises an error, one of each a round, until the
// process ends.
void Walk(int index)
{
    while (!g_stopWalkers.load()) {
        if (const boost::shared_ptr<MSWindows::DebugHelp> debugHelp = MSWindows::DebugHelp::Instance()) {
            debugHelp->CreateCallStack(100);
        }
        try {
            InvalidParameter("walker").RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.DebugHelp.Walker");
        } catch (const Error&) {
            // Raised to be caught: the raise itself is what races the exit.
        }
        g_rounds[index].fetch_add(1);
    }
}

// Starts the library and the walkers, which main leaves running; whether each walker did kRounds
// rounds within a minute.
bool StartWalkers()
{
    LogManager::Instance()->RegisterHandler(&g_droppingHandler);
    Initialize();
    for (int index = 0; index < kWalkers; ++index) {
        g_walkers.emplace_back(&Walk, index);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (const std::atomic<std::uint64_t>& rounds : g_rounds) {
        while (rounds.load() < kRounds) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// Returns from main while the walkers still capture call stacks and raise.
int ExitWhileWalking()
{
    if (!StartWalkers()) {
        return 3;
    }
    std::printf("main done\n");
    return 0;
}

// A fault the compiler cannot remove; the undefined-behaviour sanitizer is kept out so that the
// fault itself is reached.
__attribute__((noipa, no_sanitize("undefined"))) int ReadNull()
{
    const volatile int* volatile pointer = nullptr;
    return *pointer;
}

// A null read on a thread without the translator while the walkers run: the unhandled-exception
// filter writes its dump into the working directory and ends the process.
int FaultWhileWalking()
{
    if (!StartWalkers()) {
        return 3;
    }
    AlertManager::Instance()->SetFatalErrorBasePath(std::filesystem::current_path().string() + "/");
    std::thread([] { ReadNull(); }).join();
    std::printf("fault survived\n");
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {{"load", [](const std::vector<std::string>&) { return Load(); }},
            {"searchpath", [](const std::vector<std::string>&) { return SearchPath(); }},
            {"filter", Filter},
            {"exit-while-walking", [](const std::vector<std::string>&) { return ExitWhileWalking(); }},
            {"fault-while-walking", [](const std::vector<std::string>&) { return FaultWhileWalking(); }}};
}
