// DefaultLogProbe.cpp - processes that share a folder's default log files: appenders and mutex holders.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/System.h"
#include "Log/LogFileMutex.h"
#include "Platform/DebugOutput.h"
#include "TestSupport/ProbeMain.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <cstdlib>
#include <string>

using namespace Qor::Core;

namespace {

void IgnoreDebugText(const char*) {}

std::string EntriesMutexName(const std::string& folder) { return LogFileMutex::NameOf(folder + "DefaultLog.entries"); }

// append <folder> <id> <count> <padding>: logs <count> entries "<id>-<n>-" followed by <padding>
// letters, with the folder as the process folder and buffering off.
int Append(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 4) {
        return 3;
    }
    Qor::Platform::SetDebugOutputSink(&IgnoreDebugText);
    System::Instance()->SetProcessPath(arguments[0]); // before start-up logs its first entry
    InitializeQorCore();
    LogManager::Instance()->SetBufferingMode(false);
    const boost::shared_ptr<Logger> logger = LogManager::Instance()->GetLogger("Probe.Append");
    const int count = std::stoi(arguments[2]);
    const std::string padding(std::stoul(arguments[3]), 'p');
    for (int n = 0; n < count; ++n) {
        logger->WriteLog(QorLogInformational, "%s-%d-%s", arguments[1].c_str(), n, padding.c_str());
    }
    ShutdownQorCore();
    return 0;
}

// hold <folder>: takes the folder's entries mutex and ends without releasing it.
int Hold(const std::vector<std::string>& arguments)
{
    Qor::Platform::NamedMutex mutex(EntriesMutexName(arguments.at(0)));
    if (mutex.Wait(Qor::Platform::INFINITE).result != Qor::Platform::WAIT_OBJECT_0) {
        return 1;
    }
    std::printf("held\n");
    std::_Exit(0);
}

// hold-until <folder>: takes the folder's entries mutex, creates "<folder>held", and releases the
// mutex once "<folder>release" exists (1 when it does not appear within a minute).
int HoldUntil(const std::vector<std::string>& arguments)
{
    const std::string folder = arguments.at(0);
    Qor::Platform::NamedMutex mutex(EntriesMutexName(folder));
    if (mutex.Wait(Qor::Platform::INFINITE).result != Qor::Platform::WAIT_OBJECT_0) {
        return 1;
    }
    std::ofstream(folder + "held").put('\n');
    for (int waited = 0; !std::filesystem::exists(folder + "release"); waited += 10) {
        if (waited > 60000) {
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return mutex.Release() ? 0 : 1;
}

// try <folder>: 0 when the folder's entries mutex is free at once, 1 otherwise.
int Try(const std::vector<std::string>& arguments)
{
    Qor::Platform::NamedMutex mutex(EntriesMutexName(arguments.at(0)));
    const std::uint32_t result = mutex.Wait(0).result;
    std::printf("wait result %u\n", static_cast<unsigned>(result));
    return result == Qor::Platform::WAIT_OBJECT_0 && mutex.Release() ? 0 : 1;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {{"append", &Append}, {"hold", &Hold}, {"hold-until", &HoldUntil}, {"try", &Try}};
}
