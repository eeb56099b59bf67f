// UnhandledExceptionFilter.cpp - the minidump and the fatal exit for an unhandled structured exception.
#include "Infrastructure/QorCore/UnhandledExceptionFilter.h"

#include "ErrorHandling/FatalError.h"
#include "ErrorHandling/TerminateHandler.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/FaultHooks.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

const char* const kFilterLogName = "Qor.Core.QorUnhandledExceptionFilter";

// Calls of the filter; never reset.
std::atomic<std::int32_t> g_entries{0};

// Whether the first entry, the one that writes the dump and the report and ends the process, is
// still inside the filter; and how many entries of the calling thread are. Both are trivially
// destructible: a waiting thread still reads them while the first entry runs the exit handlers.
std::atomic<bool> g_firstInside{false};
thread_local int t_entriesInside __attribute__((tls_model("initial-exec"))) = 0;

// How long a later entry from another thread leaves the first one to write its dump and report.
constexpr std::chrono::seconds kFirstEntryWait{30};
constexpr std::chrono::milliseconds kFirstEntryPoll{10};

// One entry of the filter on the calling thread. The outermost entry of a thread becomes the
// first entry unless another thread's is inside; entries nested in it (a fault while it is
// handled) belong to it and never wait.
class FilterEntry {
public:
    FilterEntry() : m_outermost(t_entriesInside++ == 0), m_first(m_outermost && !g_firstInside.exchange(true)) {}
    ~FilterEntry()
    {
        --t_entriesInside;
        if (m_first) {
            g_firstInside.store(false);
        }
    }
    FilterEntry(const FilterEntry&) = delete;
    FilterEntry& operator=(const FilterEntry&) = delete;

    // Waits while another thread's first entry is inside, at most kFirstEntryWait: that entry
    // ends the process once its dump and report are written, and ending it from here would cut
    // them short. Returns early only when that entry left the filter (its thread was cancelled).
    void WaitForTheFirst() const
    {
        if (!m_outermost || m_first) {
            return;
        }
        const Qor::Platform::CancellationDisabled noCancellation;
        const auto end = std::chrono::steady_clock::now() + kFirstEntryWait;
        while (g_firstInside.load() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(kFirstEntryPoll);
        }
    }

private:
    const bool m_outermost;
    const bool m_first;
};

// The fatal-error directory, or the current one (with the FallbackMinidumpPath warning).
std::string DumpDirectory()
{
    std::string directory;
    if (!Qor::Core::CreateFatalErrorPath(directory)) {
        Qor::Core::PathName current(".\\", Qor::Core::PathName::NT);
        current.ForceAbsolute();
        current.ForceAsDir();
        directory = static_cast<const std::string&>(current);
        MSWindows::FallbackMinidumpPath(directory).RaiseWarning(QOR_CODE_CONTEXT(), kFilterLogName);
    }
    return directory;
}

void WriteDump(Qor::Platform::EXCEPTION_POINTERS* pointers, std::int32_t count)
{
    const boost::shared_ptr<MSWindows::DebugHelp> debugHelp = MSWindows::DebugHelp::Instance();
    if (!debugHelp) {
        MSWindows::DebugHelp::Unavailable("CrashMiniDump.dmp").RaiseWarning(QOR_CODE_CONTEXT(), kFilterLogName);
        return;
    }
    const std::string name = DumpDirectory() + "CrashMiniDump" + (count > 1 ? std::to_string(count) : "") + ".dmp";
    Qor::Core::PathName file(name, Qor::Core::PathName::NT);
    Qor::Core::AlertManager* manager = Qor::Core::AlertManager::Instance();
    const Qor::Core::EDumpPolicy policy = manager != nullptr ? manager->GetDumpPolicy() : Qor::Core::eDUMP_SMALL;
    debugHelp->CreateMiniDump(file, *pointers, policy);
}

} // namespace

long QorUnhandledExceptionFilter(Qor::Platform::EXCEPTION_POINTERS* pointers)
{
    const FilterEntry entry;
    entry.WaitForTheFirst();
    const std::int32_t count = g_entries.fetch_add(1) + 1;
    try {
        if (count - 1 >= Qor::Core::AlertManager::GetMaxFatalErrorReports()) {
            HaltingUncaughtErrorRecursion(count).RaiseWarning(QOR_CODE_CONTEXT(), kFilterLogName);
        } else {
            WriteDump(pointers, count);
        }
    } catch (...) {
        Qor::Platform::RethrowIfCancellation();
    }
    Qor::Core::QorTerminateHandler();
}
