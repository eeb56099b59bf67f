// DefaultLogProbe.cpp - processes that share a folder's default log files: appenders and mutex holders.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/System.h"
#include "Log/LogFileMutex.h"
#include "Platform/DebugOutput.h"
#include "TestSupport/ProbeMain.h"
#include "../WriterMessages.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qor::Core;

namespace {

void IgnoreDebugText(const char*) {}

std::string EntriesMutexName(const std::string& folder) { return LogFileMutex::NameOf(folder + "DefaultLog.entries"); }

// Starts the library with the folder as the process folder and buffering off; the logger of `path`.
boost::shared_ptr<Logger> StartLogging(const std::string& folder, const std::string& path)
{
    Qor::Platform::SetDebugOutputSink(&IgnoreDebugText);
    System::Instance()->SetProcessPath(folder); // before start-up logs its first entry
    InitializeQorCore();
    LogManager::Instance()->SetBufferingMode(false);
    return LogManager::Instance()->GetLogger(path);
}

// Polls for the file for at most two minutes; whether it appeared.
bool AwaitFile(const std::string& path)
{
    for (int waited = 0; !std::filesystem::exists(path); waited += 10) {
        if (waited > 120000) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// append <folder> <id> <count> <padding>: logs <count> entries "<id>-<n>-" followed by <padding>
// letters, with the folder as the process folder and buffering off.
int Append(const std::vector<std::string>& arguments)
{
    if (arguments.size() != 4) {
        return 3;
    }
    const boost::shared_ptr<Logger> logger = StartLogging(arguments[0], "Probe.Append");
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
    return AwaitFile(folder + "release") && mutex.Release() ? 0 : 1;
}

// writer <folder> <id>: logs the writer's entries (LogTest::WriterMessage) with a pause of up to
// 40 ms after each, then waits for "<folder>stop" and ends the library.
int Writer(const std::vector<std::string>& arguments)
{
    const boost::shared_ptr<Logger> logger = StartLogging(arguments.at(0), "Probe.Writer");
    const int id = std::stoi(arguments.at(1));
    for (int n = 0; n < LogTest::kEntriesPerWriter; ++n) {
        logger->WriteLog(QorLogInformational, "%s", LogTest::WriterMessage(id, n).c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(LogTest::WriterMix(id, n) % 41));
    }
    if (!AwaitFile(arguments.at(0) + "stop")) {
        return 1;
    }
    ShutdownQorCore();
    return 0;
}

// Starts this program as the writer `id` of the folder, its standard output (which the library's
// start-up writes to) discarded so that only the kill run reports there; its process id, -1 when
// it cannot start.
pid_t SpawnWriter(const std::string& folder, int id)
{
    const std::string number = std::to_string(id);
    const char* argv[] = {"qorcore_default_log_probe", "writer", folder.c_str(), number.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// The writers of a kill run: four slots, each with the id and process of its current writer.
class WriterSlots {
public:
    explicit WriterSlots(const std::string& folder) : m_folder(folder)
    {
        for (int slot = 0; slot < kSlots; ++slot) {
            Start(slot);
        }
    }

    static constexpr int kSlots = 4;

    // Kills the slot's writer and starts a new one in its place.
    void Replace(int slot)
    {
        if (m_pids[slot] > 0) {
            ::kill(m_pids[slot], SIGKILL);
            Report(slot, true);
        }
        Start(slot);
    }
    // Lets the current writers end and waits for them; whether every writer ended as expected.
    bool Finish()
    {
        std::ofstream(m_folder + "stop").put('\n');
        for (int slot = 0; slot < kSlots; ++slot) {
            if (m_pids[slot] > 0) {
                Report(slot, false);
            }
        }
        return !m_failed;
    }

private:
    void Start(int slot)
    {
        m_ids[slot] = m_nextId++;
        m_pids[slot] = SpawnWriter(m_folder, m_ids[slot]);
        m_failed = m_failed || m_pids[slot] <= 0;
    }
    void Report(int slot, bool expectKilled)
    {
        int status = 0;
        while (::waitpid(m_pids[slot], &status, 0) < 0 && errno == EINTR) {
        }
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_failed = m_failed || (expectKilled ? !killed : !ended);
        std::printf("%s %d\n", killed ? "killed" : ended ? "survivor" : "failed", m_ids[slot]);
        m_pids[slot] = -1;
    }

    const std::string m_folder;
    int m_ids[kSlots] = {};
    pid_t m_pids[kSlots] = {};
    int m_nextId = 0;
    bool m_failed = false;
};

// kill-run <folder> <seconds>: keeps four writer processes appending to the folder's default log
// and kills one of them, in turn, every 200 ms for <seconds>, starting a new writer in its place;
// then creates "<folder>stop" and waits for the last four. Prints "killed <id>" for each writer
// killed and "survivor <id>" for each that ended by itself with status 0; 1 when any other ended.
int KillRun(const std::vector<std::string>& arguments)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(arguments.at(1)));
    WriterSlots writers(arguments.at(0));
    for (int slot = 0; std::chrono::steady_clock::now() < end; slot = (slot + 1) % WriterSlots::kSlots) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        writers.Replace(slot);
    }
    return writers.Finish() ? 0 : 1;
}

// full-disk <folder>: logs "first" and "second", then lets the entries file grow by 500 bytes only
// (a file-size limit, with SIGXFSZ ignored so that the write fails instead) while it logs 2000
// letters "t", and logs "fourth" once the limit is lifted again.
int FullDisk(const std::vector<std::string>& arguments)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const boost::shared_ptr<Logger> logger = StartLogging(arguments.at(0), "Probe.FullDisk");
    logger->WriteLog(QorLogInformational, "%s", "first");
    logger->WriteLog(QorLogInformational, "%s", "second");
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 1;
    }
    const rlim_t previous = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(arguments.at(0) + "DefaultLog.entries") + 500);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 1;
    }
    logger->WriteLog(QorLogInformational, "%s", std::string(2000, 't').c_str());
    limit.rlim_cur = previous;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 1;
    }
    logger->WriteLog(QorLogInformational, "%s", "fourth");
    ShutdownQorCore();
    return 0;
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
    return {{"append", &Append},   {"full-disk", &FullDisk}, {"hold", &Hold},    {"hold-until", &HoldUntil},
            {"kill-run", &KillRun}, {"try", &Try},           {"writer", &Writer}};
}
