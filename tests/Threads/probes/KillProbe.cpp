// KillProbe.cpp - a client program that kills threads which only raise and catch errors, then
// shuts the library down.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Infrastructure/QorCore/Time.h"
#include "Platform/DebugOutput.h"
#include "TestSupport/ProbeMain.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

using namespace Qor::Core;

namespace {

constexpr int kRaisers = 4;

std::atomic<bool> g_release{false};

// Raises and catches errors, which gives a kill no cancellation point, until released; then
// sleeps, where a kill that is still pending lands.
class Raiser : public Task {
public:
    int Run(TaskDirective&) override
    {
        while (!g_release.load()) {
            try {
                LogicError("raised in a loop").RaiseError(QOR_CODE_CONTEXT(), "Qor.Probe.Raiser", false);
            } catch (Error&) {
            }
            const auto pause = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
            while (std::chrono::steady_clock::now() < pause) {
            }
        }
        QorSleep(Elapse(10, Elapse::Milliseconds), false);
        return 0;
    }
};

void IgnoreDebugText(const char*) {}

// Prints how many runs ended as kills, and "shut down" at the end. Most of the kills give up, since
// raising runs with cancellation disabled; one may still land in time where raising reaches a
// cancellation point all the same.
int KillRaisersThenShutDown(const std::vector<std::string>&)
{
    Qor::Platform::SetDebugOutputSink(&IgnoreDebugText);
    InitializeQorCore();
    std::vector<boost::shared_ptr<Thread>> threads;
    for (int i = 0; i < kRaisers; ++i) {
        threads.push_back(Thread::Create(""));
        threads.back()->Start(boost::shared_ptr<Task>(new Raiser), Elapse(30, Elapse::Seconds));
    }
    std::vector<std::future<bool>> kills;
    for (const boost::shared_ptr<Thread>& thread : threads) {
        kills.push_back(std::async(std::launch::async, [thread] { return thread->Kill(Elapse(0)); }));
    }
    for (std::future<bool>& kill : kills) {
        kill.wait();
    }
    g_release.store(true);
    int endedAsKills = 0;
    for (const boost::shared_ptr<Thread>& thread : threads) {
        thread->WaitFor(nullptr);
        const boost::shared_ptr<Error> error = thread->GetLastError();
        endedAsKills += thread->IsState(Thread::eTHREAD_ERROR) && error &&
                        error->GetData(AlertInfo::sMESSAGE).find(" killed by call to Thread::Kill()") != std::string::npos;
    }
    std::printf("ended as kills: %d\n", endedAsKills);
    ShutdownQorCore();
    std::printf("shut down\n");
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {{"raisers", &KillRaisersThenShutDown}};
}
