// FaultProbe.cpp - a program whose faults on threads without the translator take the
// unhandled-exception path; it prints every warning with its log name.
#include "FaultHelpers.h"
#include "Infrastructure/QorCore/AlertListener.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Library.h"
#include "TestSupport/ProbeMain.h"

#include <cstdio>
#include <filesystem>
#include <thread>

using namespace Qor::Core;

namespace {

class PrintingListener : public AlertListener {
public:
    void WarningRaised(Warning& warning) override
    {
        std::printf("warning: [%s] %s\n", warning.GetData(AlertInfo::sLOG_NAME).c_str(),
                    warning.GetData(AlertInfo::sMESSAGE).c_str());
    }
};

// A null read on a std::thread, which has no translator; the filter ends the process.
int Unhandled(const std::vector<std::string>&)
{
    AlertManager::Instance()->AddAlertListener(*new PrintingListener); // leaked: the filter ends the process
    Initialize();
    AlertManager::Instance()->SetFatalErrorBasePath(std::filesystem::current_path().string() + "/");
    std::thread([] { FaultHelpers::ReadNull(); }).join();
    std::printf("fault survived\n");
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable() { return {{"unhandled", Unhandled}}; }
