// Benchmarks of the default log file: entries/s appended to "DefaultLog.entries" by one process and
// by four at once, against spdlog's basic file sink flushed after every entry; the entries missing
// from the files afterwards are reported as "lost".
//
// The program runs itself as the writing processes: "default_log --child <kind> <folder> <count>".
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/System.h"
#include "Log/LogFileMutex.h"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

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

const int kEntriesPerProcess = 2000;
const char* const kMessage = "entry %d of a benchmark that writes a line of ordinary length";

std::string g_self;

std::filesystem::path FreshFolder(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qorcore-bench-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void AppendDefault(const std::string& folder, int count)
{
    Qor::Core::System::Instance()->SetProcessPath(folder);
    Qor::Core::LogManager::Instance()->SetBufferingMode(false);
    const boost::shared_ptr<Qor::Core::Logger> logger = Qor::Core::LogManager::Instance()->GetLogger("Bench.File");
    for (int i = 0; i < count; ++i) {
        logger->WriteLog(QorLogError, kMessage, i);
    }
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

int RunChild(const std::string& kind, const std::string& folder, int count)
{
    Qor::Core::Initialize();
    kind == "spdlog" ? AppendSpdlog(folder, count) : AppendDefault(folder, count);
    Qor::Core::Shutdown();
    return 0;
}

// Runs `processes` children at once and waits for them all.
void RunChildren(const std::string& kind, const std::string& folder, int processes)
{
    std::vector<pid_t> children;
    const std::string count = std::to_string(kEntriesPerProcess);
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
    }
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

void Processes(benchmark::State& state, const std::string& kind)
{
    const int processes = static_cast<int>(state.range(0));
    double lost = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path folder = FreshFolder(kind);
        state.ResumeTiming();
        RunChildren(kind, folder.string() + "/", processes);
        state.PauseTiming();
        const std::size_t found = kind == "spdlog" ? CountIn(folder / "spdlog.txt", "entry ")
                                                   : CountIn(folder / "DefaultLog.entries", "<LogEntry") +
                                                         CountIn(folder / "DefaultLog.archive", "<LogEntry");
        lost += static_cast<double>(processes) * kEntriesPerProcess - static_cast<double>(found);
        Qor::Platform::NamedMutex::Remove(LogFileMutex::NameOf(folder.string() + "/DefaultLog.entries"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * processes * kEntriesPerProcess);
    state.counters["lost"] = lost;
}

void DefaultEntriesFile(benchmark::State& state) { Processes(state, "default"); }
void SpdlogBasicFileSink(benchmark::State& state) { Processes(state, "spdlog"); }

} // namespace

BENCHMARK(DefaultEntriesFile)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SpdlogBasicFileSink)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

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
