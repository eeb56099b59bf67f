// Watchdog.h - the bound of a self-test run: a report and exit status 124 instead of a hang.
#pragma once

#include "Infrastructure/QorCore/TestFramework.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace SelfTest {

// The exit status of a run that the watchdog ended.
constexpr int kWatchdogStatus = 124;

// Notes the suite or test that begins now, for the watchdog's report: the watchdog reads the
// latest without a lock. Called from one thread, the one that runs the suites.
void NoteSuiteBegins(const std::string& name);
void NoteTestBegins(const std::string& name);

// Follows a run for the watchdog: notes each suite and test as it is set up and counts the results
// of each finished test in the run's tally (passed, or failed for a failure or an error).
class RunFollower : public Qor::Core::Test::Listener {
public:
    void SettingUpTest(const Qor::Core::Test& test) override;
    void TestCompleted(const Qor::Core::Test& test) override;
};

// Unless destroyed within `limit`, writes a report to the standard-error descriptor as it was at
// construction (the suite and test still running, the tally so far, each thread of the process with
// its name and state, and, when gdb is installed and may attach, every thread's stack, bounded at
// 60 s) and ends the process with _exit(kWatchdogStatus): no static destructor runs under a
// blocked thread. It takes no library lock. A run that ends in time writes nothing.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string program);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Watch(std::chrono::seconds limit);
    [[noreturn]] void Expire(std::chrono::seconds limit) const;

    const std::string m_program;
    const int m_errorDescriptor;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace SelfTest
