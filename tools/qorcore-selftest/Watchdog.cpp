// Watchdog.cpp - a std::thread that waits for the run's deadline and, past it, reports and exits.
#include "Watchdog.h"

#include "SelfTest.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <deque>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Bounds a run with a second thread that sleeps on a condition variable until the destructor sets
// m_done or the limit passes. Meanwhile RunFollower, on the thread that runs the suites, records
// the current names and counts results. On expiry the watchdog thread reads those through atomics,
// since a hung thread may hold a lock, then writes its report, lets gdb add the stacks and leaves
// with _exit.
extern char** environ;

namespace SelfTest {

using Qor::Core::Test;
using Result = Qor::Core::Test::Result;

namespace {

// Each name noted stays in the deque (whose elements never move) for the life of the process, so
// the watchdog may read the latest through the atomic pointer without a lock.
struct NotedName {
    std::deque<std::string> names;
    std::atomic<const char*> latest{nullptr};

    void Note(const std::string& name)
    {
        names.push_back(name);
        // The pointer is stored only after the string is complete in the deque, so a reader that
        // sees the new pointer also sees its whole text.
        latest = names.back().c_str();
    }
    std::string Latest() const
    {
        // Loaded once, so the null test and the use see the same pointer. It is null until the
        // first name is noted.
        const char* text = latest.load();
        return text == nullptr ? "(none)" : text;
    }
};

NotedName& RunningSuite()
{
    // Never deleted, so no static destructor can free the names while the watchdog thread may
    // still read them.
    static NotedName* const suite = new NotedName;
    return *suite;
}

NotedName& RunningTest()
{
    static NotedName* const test = new NotedName;
    return *test;
}

// write may take only part of the text: if 200 of 500 bytes go out, the next call starts at offset
// 200 with 300 left. An interrupted call is repeated; another error, or a count of zero, ends the
// attempt silently.
void WriteAll(int descriptor, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}

std::string FirstLine(const std::filesystem::path& file)
{
    // A thread may end between being listed and being read; the line is then empty and StateOf
    // turns it into "?".
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The state letter of a /proc stat line: the field after the parenthesised name.
std::string StateOf(const std::string& stat)
{
    // The name may itself contain a parenthesis, so the last one counts. In "12 (a) b) S 1" it is
    // at index 8, and the state "S" at index 10.
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? "?" : stat.substr(close + 2, 1);
}

// "  <id> <name> <state>" for each thread of the process.
std::string ThreadList()
{
    std::ostringstream list;
    std::error_code ignored;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
        list << "  " << task.path().filename().string() << ' ' << FirstLine(task.path() / "comm") << ' '
             << StateOf(FirstLine(task.path() / "stat")) << '\n';
    }
    return list.str();
}

// Runs gdb on this process, its output to `descriptor`, for at most 60 s; what happened when it
// could not say it itself.
std::string RunDebugger(int descriptor)
{
    const std::string pid = std::to_string(::getpid());
    // Where Yama restricts ptrace to descendants, this lets the debugger (a child) attach.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates made as 1 and 2 stay open across exec, although the watchdog's own descriptor
    // is close-on-exec.
    posix_spawn_file_actions_adddup2(&actions, descriptor, 1);
    posix_spawn_file_actions_adddup2(&actions, descriptor, 2);
    const char* argv[] = {"gdb", "-batch", "-p", pid.c_str(), "-ex", "thread apply all bt", nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, "gdb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return "  (no stacks: gdb is not installed)\n";
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    // WNOHANG returns 0 while gdb is running, so the loop can check the deadline every 100 ms
    // instead of blocking in waitpid.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return "  (gdb did not finish within 60 s)\n";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string();
}

} // namespace

void NoteSuiteBegins(const std::string& name) { RunningSuite().Note(name); }

void NoteTestBegins(const std::string& name) { RunningTest().Note(name); }

void RunFollower::SettingUpTest(const Test& test)
{
    if (test.IsTestSuite()) {
        NoteSuiteBegins(test.GetName());
    } else {
        NoteTestBegins(test.GetName());
    }
}

void RunFollower::TestCompleted(const Test& test)
{
    // A suite's results repeat those of its tests, which were counted as each one completed;
    // counting them here would count them twice.
    if (test.IsTestSuite()) {
        return;
    }
    Test::Results results;
    test.GetResults(results);
    for (const Result& result : results) {
        if (result.GetType() == Result::ePASSED) {
            ++RunTally().passed;
        } else if (result.GetType() == Result::eFAILED || result.GetType() == Result::eTEST_ERROR) {
            ++RunTally().failed;
        }
    }
}

// The descriptor is duplicated to 3 or above, so redirecting descriptor 2 later does not divert
// the report. Members are initialised in declaration order, and m_thread is declared last because
// Watch uses the lock, the condition and m_done as soon as it starts.
Watchdog::Watchdog(std::chrono::seconds limit, std::string program)
    : m_program(std::move(program)), m_errorDescriptor(::fcntl(2, F_DUPFD_CLOEXEC, 3)),
      m_thread([this, limit] { Watch(limit); })
{
}

Watchdog::~Watchdog()
{
    {
        // Setting m_done under the lock keeps the change from falling between Watch's test and its
        // sleep, where the notification would be lost. The block ends before the join because
        // Watch needs the lock to wake and return.
        const std::lock_guard<std::mutex> guard(m_lock);
        m_done = true;
    }
    m_changed.notify_one();
    // The descriptor is closed only after the join, as the thread may still be writing to it.
    m_thread.join();
    if (m_errorDescriptor >= 0) {
        ::close(m_errorDescriptor);
    }
}

void Watchdog::Watch(std::chrono::seconds limit)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The predicate covers spurious wake-ups and a destructor that ran before the wait began; the
    // result is false only if m_done is still unset at the limit.
    if (!m_changed.wait_for(guard, limit, [this] { return m_done; })) {
        // Runs with m_lock held, so a run that finishes during the report blocks in the destructor
        // and the process still ends with the watchdog's status.
        Expire(limit);
    }
}

void Watchdog::Expire(std::chrono::seconds limit) const
{
    const int out = m_errorDescriptor >= 0 ? m_errorDescriptor : 2;
    const Tally& tally = RunTally();
    std::ostringstream report;
    report << '\n' << m_program << ": watchdog: the run did not finish within " << limit.count() << " s\n"
           << "  suite: " << RunningSuite().Latest() << '\n'
           << "  test: " << RunningTest().Latest() << '\n'
           << "  so far: " << tally.passed << " passed, " << tally.failed << " failed, " << tally.skipped
           << " skipped\n"
           << "  threads (id, name, state):\n"
           << ThreadList();
    // Written before gdb starts, so the names and counts are out even if the debugger hangs. It
    // goes straight to the descriptor, past the stream buffers.
    WriteAll(out, report.str());
    // RunDebugger returns an empty string when gdb ended by itself, and then nothing is added to
    // gdb's own output.
    WriteAll(out, RunDebugger(out));
    WriteAll(out, m_program + ": watchdog: exiting with status " + std::to_string(kWatchdogStatus) + "\n");
    ::_exit(kWatchdogStatus);
}

} // namespace SelfTest
