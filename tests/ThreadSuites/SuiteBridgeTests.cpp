// The exported thread and readers-writer suites, each run whole under the runner's watchdog and
// followed by a look at what the run left in the process.
#include "AutoTest/SuiteErrorOutput.h"
#include "ExpectEveryTestPasses.h"
#include "Infrastructure/QorCore/TEST_QorRWMutex.h"
#include "Infrastructure/QorCore/TEST_QorThread.h"
#include "Platform/NamedMutex.h"
#include "Platform/ProcessInfo.h"
#include "Watchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

using ::testing::IsEmpty;

namespace {

// The ids of the process's threads.
std::set<std::string> ThreadIds()
{
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(task.path().filename().string());
    }
    return ids;
}

std::string ThreadName(const std::string& id)
{
    std::ifstream comm("/proc/self/task/" + id + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The threads, "id name", that came after `before` and are still there after up to 5 s.
std::vector<std::string> ThreadsLeft(const std::set<std::string>& before)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> left;
    do {
        left.clear();
        for (const std::string& id : ThreadIds()) {
            if (before.count(id) == 0) {
                left.push_back(id + " " + ThreadName(id));
            }
        }
        if (left.empty()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return left;
}

// The shared-memory file of the process mutex named after this process's id.
std::filesystem::path ProcessNamedMutexFile()
{
    const std::string name = "Global\\TestProcessMutex" + std::to_string(Qor::Platform::ProcessId());
    return "/dev/shm" + Qor::Platform::NamedMutex::SharedMemoryName(name);
}

void RunUnderWatchdog(Qor::Core::TestSuite& suite, int limitSeconds)
{
    const SelfTest::Watchdog watchdog(std::chrono::seconds(limitSeconds), "qorcore_tests_threadsuites");
    SelfTest::RunFollower follower;
    suite.AddListener(follower);
    ExpectEveryTestPasses(suite);
    suite.RemoveListener(follower);
}

// After a passing run: no thread of the run is left, nor the process mutex named after the process.
void ExpectTheProcessAsBefore(const std::set<std::string>& threadsBefore)
{
    if (::testing::Test::HasFailure()) {
        return;
    }
    EXPECT_THAT(ThreadsLeft(threadsBefore), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(ProcessNamedMutexFile())) << ProcessNamedMutexFile();
}

// The readers-writer suite's standard-error lines, in a file of the working directory while it
// lives: its line count is shown at the end, its last 100 lines too after a failure, and the file
// is removed after a pass.
class TraceFile {
public:
    explicit TraceFile(std::filesystem::path path) : m_path(std::move(path)), m_out(m_path)
    {
        Instance() = this;
        Qor::Core::SetSuiteErrorSink(&Write);
    }
    ~TraceFile()
    {
        Qor::Core::SetSuiteErrorSink(nullptr);
        Instance() = nullptr;
        m_out.close();
        std::cout << "[ trace    ] " << m_lines << " lines in " << m_path.string() << '\n';
        if (::testing::Test::HasFailure()) {
            std::cout << "[ trace    ] its last lines:\n";
            for (const std::string& line : m_last) {
                std::cout << line << '\n';
            }
            return;
        }
        std::filesystem::remove(m_path);
    }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

private:
    static TraceFile*& Instance()
    {
        static TraceFile* instance = nullptr;
        return instance;
    }
    static void Write(const char* line)
    {
        TraceFile& file = *Instance();
        const std::lock_guard<std::mutex> guard(file.m_lock);
        file.m_out << line << '\n';
        ++file.m_lines;
        file.m_last.push_back(line);
        if (file.m_last.size() > 100) {
            file.m_last.pop_front();
        }
    }

    const std::filesystem::path m_path;
    std::ofstream m_out;
    std::mutex m_lock;
    std::size_t m_lines = 0;
    std::deque<std::string> m_last;
};

} // namespace

TEST(RWMutexSuiteBridge, PassesWithItsTraceInAFile)
{
    const std::set<std::string> before = ThreadIds();
    {
        const TraceFile trace("rwmutex-trace.txt");
        TEST_QorRWMutex suite;
        RunUnderWatchdog(suite, RWMUTEX_SUITE_LIMIT);
    }
    ExpectTheProcessAsBefore(before);
}

TEST(ThreadSuiteBridge, Passes)
{
    const std::set<std::string> before = ThreadIds();
    {
        TEST_QorThread suite;
        RunUnderWatchdog(suite, THREAD_SUITE_LIMIT);
    }
    ExpectTheProcessAsBefore(before);
}
