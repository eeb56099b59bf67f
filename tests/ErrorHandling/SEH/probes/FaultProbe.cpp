// FaultProbe.cpp - a program whose faults on threads without the translator take the
// unhandled-exception path; it prints every warning with its log name.
#include "FaultHelpers.h"
#include "Infrastructure/QorCore/AlertListener.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Platform/CaptureContext.h"
#include "Platform/ThreadId.h"
#include "TestSupport/ProbeMain.h"

#include <cstdio>
#include <filesystem>
#include <thread>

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
PrintingListener* g_listener = nullptr;

// A null read on a std::thread, which has no translator; the filter ends the process. Arguments:
// the fatal-error base path (the working directory when absent or empty), then "fault" for a
// listener that faults on the first warning, or "limit3" for three fatal-error reports and a
// listener that faults on each of them.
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
    std::thread([] { FaultHelpers::ReadNull(); }).join();
    std::printf("fault survived\n");
    return 0;
}

// Writes a dump of this process to the file given, with the policy given, for a made-up access
// violation at this function; prints the calling thread's id.
int Dump(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 2) {
        return TestSupport::kUnknownProbeMode;
    }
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
    debugHelp->CreateMiniDump(file, pointers, static_cast<EDumpPolicy>(std::stoi(arguments[1])));
    std::printf("tid %u\n", Qor::Platform::CurrentThreadId());
    Shutdown();
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable() { return {{"unhandled", Unhandled}, {"dump", Dump}}; }
