// WatchdogProbe.cpp - a run that blocks under the self-test runner's watchdog.
#include "TestSupport/ProbeMain.h"
#include "Watchdog.h"

#include <chrono>
#include <future>
#include <pthread.h>
#include <thread>

namespace {

// block SECONDS: notes a suite and a test, starts a thread named "probe-blocked" that sleeps for
// ever, and only then blocks under a watchdog of SECONDS, so a slow start-up cannot fire it early.
int Block(const std::vector<std::string>& arguments)
{
    SelfTest::NoteSuiteBegins("Probe Tests");
    SelfTest::NoteTestBegins("Blocks for ever");
    std::promise<void> named;
    std::promise<void> never;
    std::thread blocked([&named, &never] {
        ::pthread_setname_np(::pthread_self(), "probe-blocked");
        named.set_value();
        never.get_future().wait();
    });
    named.get_future().wait();
    const SelfTest::Watchdog watchdog(std::chrono::seconds(std::stoi(arguments.at(0))), "watchdog-probe");
    blocked.join();
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable() { return {{"block", Block}}; }
