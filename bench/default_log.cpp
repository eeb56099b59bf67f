// Benchmarks of the default log file: entries/s appended to "DefaultLog.entries" by one process and
// by four at once, against spdlog's basic file sink flushed after every entry. Each iteration runs
// the processes twice, writing no entry and then kEntriesPerProcess each, and its time is the
// difference, so process start-up and shut-down are left out ("startup_ms" shows what they took).
// The entries found in the files afterwards are counted by their message text ("in_files"); the
// default log keeps only its entries file and the archive of its last roll-over, so fewer than all
// are found there by design. "QueuedEntriesFile" writes through the writer thread (buffering on) in
// bursts that fit its queue, each awaited, so that the writer appends its batches.
//
// The program runs itself as the writing processes: "default_log --child <kind> <folder> <count>".
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/System.h"
#include "Log/LogFileMutex.h"
#include "Log/LogManagerInternals.h"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const int kEntriesPerProcess = 20000;
const char* const kMessage = "entry %d of a benchmark that writes a line of ordinary length";
const int kQueuedBurst = 2000;
const char* const kMessageMark = " of a benchmark that writes a line of ordinary length";

std::string g_self;
// Children that did not exit with 0 since the last benchmark's report.
int g_failedChildren = 0;

std::filesystem::path FreshFolder(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qorcore-bench-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// With buffering off each entry is in the file when its write returns, as with spdlog's sink.
void AppendDefault(int count)
{
    Qor::Core::LogManager::Instance()->SetBufferingMode(false);
    const boost::shared_ptr<Qor::Core::Logger> logger = Qor::Core::LogManager::Instance()->GetLogger("Bench.File");
    for (int i = 0; i < count; ++i) {
        logger->WriteLog(QorLogError, kMessage, i);
    }
}

// Through the writer thread, in bursts that fit its queue, each awaited: the writer's batches.
// Whether the queue dropped none.
bool AppendQueued(int count)
{
    Qor::Core::LogManager& manager = *Qor::Core::LogManager::Instance();
    const boost::shared_ptr<Qor::Core::Logger> logger = manager.GetLogger("Bench.File");
    for (int i = 0; i < count; ++i) {
        logger->WriteLog(QorLogError, kMessage, i);
        if ((i + 1) % kQueuedBurst == 0 || i + 1 == count) {
            Qor::Core::LogManagerInternals::WaitUntilDelivered(manager, Qor::Core::Elapse(60, Qor::Core::Elapse::Seconds));
        }
    }
    return Qor::Core::LogManagerInternals::DroppedEntries(manager) == 0;
}

void AppendSpdlog(const std::string& folder, int count)
{
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(folder + "spdlog.txt");
    spdlog::logger logger("bench", sink);
    logger.flush_on(spdlog::level::trace);
    for (int i = 0; i < count; ++i) {
        logger.error("entry {} of a benchmark that writes a line of ordinary length", i);
    }
}

// The exit status tells a failed child: 2 when the queue dropped entries.
int RunChild(const std::string& kind, const std::string& folder, int count)
{
    // Before start-up, which may log its first entry.
    Qor::Core::System::Instance()->SetProcessPath(folder);
    Qor::Core::Initialize();
    bool complete = true;
    if (kind == "spdlog") {
        AppendSpdlog(folder, count);
    } else if (kind == "queued") {
        complete = AppendQueued(count);
    } else {
        AppendDefault(count);
    }
    Qor::Core::Shutdown();
    return complete ? 0 : 2;
}

// Runs `processes` children at once, each writing `entries`, and waits for them all; the seconds
// that took.
double RunChildren(const std::string& kind, const std::string& folder, int processes, int entries)
{
    const auto begin = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    const std::string count = std::to_string(entries);
    for (int p = 0; p < processes; ++p) {
        std::vector<std::string> arguments = {g_self, "--child", kind, folder, count};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(&argument[0]);
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, g_self.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
            children.push_back(pid);
        }
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        g_failedChildren += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

std::size_t CountIn(const std::filesystem::path& file, const std::string& marker)
{
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t count = 0;
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        ++count;
    }
    return count;
}

void RemoveMutex(const std::filesystem::path& folder)
{
    Qor::Platform::NamedMutex::Remove(LogFileMutex::NameOf(folder.string() + "/DefaultLog.entries"));
}

void Processes(benchmark::State& state, const std::string& kind)
{
    const int processes = static_cast<int>(state.range(0));
    double found = 0;
    double startup = 0;
    for (auto _ : state) {
        const std::filesystem::path empty = FreshFolder(kind + "-empty");
        const double idle = RunChildren(kind, empty.string() + "/", processes, 0);
        RemoveMutex(empty);
        const std::filesystem::path folder = FreshFolder(kind);
        const double busy = RunChildren(kind, folder.string() + "/", processes, kEntriesPerProcess);
        state.SetIterationTime(std::max(busy - idle, 1e-6));
        startup += idle;
        found += static_cast<double>(kind == "spdlog" ? CountIn(folder / "spdlog.txt", kMessageMark)
                                                      : CountIn(folder / "DefaultLog.entries", kMessageMark) +
                                                            CountIn(folder / "DefaultLog.archive", kMessageMark));
        RemoveMutex(folder);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * processes * kEntriesPerProcess);
    state.counters["in_files"] = found / iterations;
    state.counters["startup_ms"] = 1000 * startup / iterations;
    state.counters["failed_children"] = g_failedChildren;
    g_failedChildren = 0;
}

void DefaultEntriesFile(benchmark::State& state) { Processes(state, "default"); }
void QueuedEntriesFile(benchmark::State& state) { Processes(state, "queued"); }
void SpdlogBasicFileSink(benchmark::State& state) { Processes(state, "spdlog"); }

} // namespace

BENCHMARK(DefaultEntriesFile)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(QueuedEntriesFile)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(SpdlogBasicFileSink)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        return RunChild(argv[2], argv[3], std::atoi(argv[4]));
    }
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
