// FaultProbe.cpp - a program whose faults on threads without the translator take the
// unhandled-exception path; it prints every warning with its log name.
#include "FaultHelpers.h"
#include "Infrastructure/QorCore/AlertListener.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Platform/CaptureContext.h"
#include "Platform/DumpFile.h"
#include "Platform/ThreadId.h"
#include "TestSupport/ProbeMain.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace Qor::Core;

namespace {

// Prints every warning; with `faultOnFirst` it faults (a null read) on the first one, with
// `faultOnReports` on every uncaught fatal error it is told of.
class PrintingListener : public AlertListener {
public:
    explicit PrintingListener(bool faultOnFirst = false, bool faultOnReports = false)
        : m_faultOnFirst(faultOnFirst), m_faultOnReports(faultOnReports)
    {
    }
    void WarningRaised(Warning& warning) override
    {
        std::printf("warning: [%s] %s\n", warning.GetData(AlertInfo::sLOG_NAME).c_str(),
                    warning.GetData(AlertInfo::sMESSAGE).c_str());
        if (m_faultOnFirst) {
            m_faultOnFirst = false;
            FaultHelpers::ReadNull();
        }
    }
    void UncaughtFatalError(Error&, const std::string&) override
    {
        if (m_faultOnReports) {
            FaultHelpers::ReadNull();
        }
    }

private:
    bool m_faultOnFirst;
    const bool m_faultOnReports;
};

// The listener stays for the whole run, which the filter may end at any point.
PrintingListener* volatile g_listener = nullptr;

// Null reads on two std::threads at once, each as soon as both are running.
void FaultTogether()
{
    std::atomic<int> running{0};
    const auto fault = [&running] {
        running.fetch_add(1);
        while (running.load() < 2) {
            std::this_thread::yield();
        }
        FaultHelpers::ReadNull();
    };
    std::thread first(fault);
    std::thread second(fault);
    first.join();
    second.join();
}

// A null read on a std::thread, which has no translator; the filter ends the process. Arguments:
// the fatal-error base path (the working directory when absent or empty), then "fault" for a
// listener that faults on the first warning, "limit3" for three fatal-error reports and a
// listener that faults on each of them, or "together" for null reads on two threads at once.
int Unhandled(const std::vector<std::string>& arguments)
{
    const std::string option = arguments.size() > 1 ? arguments[1] : std::string();
    g_listener = new PrintingListener(option == "fault", option == "limit3");
    AlertManager::Instance()->AddAlertListener(*g_listener);
    Initialize();
    if (option == "limit3") {
        AlertManager::SetMaxFatalErrorReports(3);
    }
    AlertManager::Instance()->SetFatalErrorBasePath(arguments.empty() || arguments[0].empty()
                                                        ? std::filesystem::current_path().string() + "/"
                                                        : arguments[0]);
    if (option == "together") {
        FaultTogether();
    } else {
        std::thread([] { FaultHelpers::ReadNull(); }).join();
    }
    std::printf("fault survived\n");
    return 0;
}

// Writable data of the program, which only a dump with the data segments holds whole.
char g_dataMarker[] = "qorcore data marker";

// What the dump holds besides the dumping thread: a second thread blocked in a known function, an
// open file "open-file.txt" in the working directory, a module loaded but never called, a module
// that the provider sees unloaded, a marked heap block and marked data; each printed for the test.
class DumpScene {
public:
    DumpScene() : m_file("open-file.txt"), m_marked(new char[64])
    {
        std::strcpy(m_marked, "qorcore dump marker");
        std::printf("heap %llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_marked)));
        std::printf("data %llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(g_dataMarker)));
        // Loaded on a thread of its own, so that no word left on this stack points into it.
        std::thread([this] {
            m_module = dlopen(DUMP_MODULE, RTLD_NOW | RTLD_LOCAL);
            m_unloaded = dlopen(UNLOADED_MODULE, RTLD_NOW | RTLD_LOCAL);
        }).join();
        std::printf("module %s\n", m_module != nullptr && m_unloaded != nullptr ? "loaded" : dlerror());
        m_blocked = std::thread([this] { Block(); });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_blockedId != 0; });
        std::printf("blocked %u\n", m_blockedId);
    }
    ~DumpScene()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        m_blocked.join();
        delete[] m_marked;
    }

    // Unloads the second module after the provider's session has reported it; the next stack
    // walk reports the modules again.
    void UnloadSeen(MSWindows::DebugHelp& debugHelp) const
    {
        std::printf("unloaded %s\n", m_unloaded != nullptr && dlclose(m_unloaded) == 0 ? "yes" : "no");
        debugHelp.CreateCallStack(4);
    }

private:
    __attribute__((noinline)) void Block()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_blockedId = Qor::Platform::CurrentThreadId();
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }

    std::ofstream m_file;
    char* m_marked;
    void* m_module = nullptr;
    void* m_unloaded = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint32_t m_blockedId = 0;
    bool m_released = false;
    std::thread m_blocked;
};

// Writes a dump of this process to the file given, with the policy given, for a made-up access
// violation at this function; prints the calling thread's id.
int Dump(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 2) {
        return TestSupport::kUnknownProbeMode;
    }
    const DumpScene scene;
    g_listener = new PrintingListener;
    AlertManager::Instance()->AddAlertListener(*g_listener);
    Initialize();
    Qor::Platform::CONTEXT context = {};
    Qor::Platform::RtlCaptureContext(&context);
    Qor::Platform::EXCEPTION_RECORD record = {};
    record.ExceptionCode = 0xC0000005;
    record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
    Qor::Platform::EXCEPTION_POINTERS pointers = {&record, &context};
    PathName file(arguments[0], PathName::NT);
    const boost::shared_ptr<MSWindows::DebugHelp> debugHelp = MSWindows::DebugHelp::Instance();
    if (!debugHelp) {
        std::printf("no provider\n");
        return 3;
    }
    scene.UnloadSeen(*debugHelp);
    debugHelp->CreateMiniDump(file, pointers, static_cast<EDumpPolicy>(std::stoi(arguments[1])));
    std::printf("tid %u\n", Qor::Platform::CurrentThreadId());
    Shutdown();
    return 0;
}

// Opens a dump file of the name given, writes into it and is killed before it closes the file.
int Abandon(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1) {
        return TestSupport::kUnknownProbeMode;
    }
    Qor::Platform::DumpFile file(arguments[0]);
    if (file.Handle() == nullptr) {
        std::printf("not opened\n");
        return 3;
    }
    const char bytes[] = "part of a dump";
    if (::write(Qor::Platform::DescriptorOfHandle(file.Handle()), bytes, sizeof bytes) != sizeof bytes) {
        std::printf("not written\n");
        return 3;
    }
    ::raise(SIGKILL);
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {{"unhandled", Unhandled}, {"dump", Dump}, {"abandon", Abandon}};
}
