// WatchdogProbe.cpp - a run that blocks under the self-test runner's watchdog.
#include "TestSupport/ProbeMain.h"
#include "Watchdog.h"

#include <chrono>
#include <pthread.h>
#include <thread>

namespace {

// block SECONDS: notes a suite and a test, starts a thread named "probe-blocked" and blocks for
// ever under a watchdog of SECONDS.
int Block(const std::vector<std::string>& arguments)
{
    SelfTest::NoteSuiteBegins("Probe Tests");
    SelfTest::NoteTestBegins("Blocks for ever");
    const SelfTest::Watchdog watchdog(std::chrono::seconds(std::stoi(arguments.at(0))), "watchdog-probe");
    std::thread blocked([] {
        ::pthread_setname_np(::pthread_self(), "probe-blocked");
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    blocked.join();
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable() { return {{"block", Block}}; }
