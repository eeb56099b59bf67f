// Self-test check of threads: a few threads log, are stopped or killed, and show how they ended.
#include "SelfTest.h"

#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Infrastructure/QorCore/Time.h"
#include "Threads/ThreadInternals.h"

#include <string>
#include <vector>

using namespace Qor::Core;

namespace {

// Logs a line, waits for its stop request and returns `result`.
class LoggingTask : public Task {
public:
    explicit LoggingTask(int result) : m_result(result) {}
    int Run(TaskDirective& directive) override
    {
        // Without a log manager the task only skips its line; it still waits and returns its
        // result, so the exit codes do not depend on logging.
        if (LogManager* manager = LogManager::Instance()) {
            manager->GetLogger("SelfTest.Threads")->WriteLog(QorLogInformational, "task %d running", m_result);
        }
        directive.WaitForStopRequest();
        return m_result;
    }

private:
    int m_result;
};

// Sleeps until killed.
class SleepingTask : public Task {
public:
    // The loop has no way out, so a thread running this task never returns a result of its own.
    // Its end and its exit code must come from Kill.
    int Run(TaskDirective&) override
    {
        for (;;) {
            QorSleep(Elapse(50, Elapse::Milliseconds), false);
        }
    }
};

} // namespace

QOR_SELFTEST_CHECK(CheckThreads, "Threads: start, stop, kill and exit codes", 350)
{
    const Elapse startWait(10, Elapse::Seconds);
    std::vector<boost::shared_ptr<Thread>> threads;
    bool ok = true;
    for (int i = 1; i <= 3; ++i) {
        threads.push_back(Thread::Create("SelfTest " + std::to_string(i)));
        // Each task is given its thread's number as its result, which later identifies the thread
        // by its exit code.
        ok &= SelfTest::Expect(out, threads.back()->Start(boost::shared_ptr<Task>(new LoggingTask(i)), startWait),
                               "thread " + std::to_string(i) + " is running");
    }
    for (const boost::shared_ptr<Thread>& thread : threads) {
        // The stop requests go out with a zero wait, and WaitForAll below does the waiting. The
        // three threads thus wind down side by side and share one limit of 10 seconds.
        thread->Stop(Elapse(0));
    }
    Elapse endWait(10, Elapse::Seconds);
    ok &= SelfTest::Expect(out, Thread::WaitForAll(threads.data(), threads.size(), &endWait), "every thread stopped");
    const boost::shared_ptr<Thread> doomed = Thread::Create("SelfTest killed");
    doomed->Start(boost::shared_ptr<Task>(new SleepingTask), startWait);
    ok &= SelfTest::Expect(out, doomed->Kill(Elapse(10, Elapse::Seconds)), "a sleeping thread is killed");
    // Added only now, so that WaitForAll above did not wait for a thread that never stops by
    // itself. It must stay the last element, because the loop below tells the killed thread by its
    // position.
    threads.push_back(doomed);
    for (std::size_t i = 0; i < threads.size(); ++i) {
        Thread& thread = *threads[i];
        // The exit code is read only after the run has ended; before that it would not yet be the
        // final one.
        ThreadInternals::WaitForRunEnd(thread, 10000);
        // With four threads, the indexes 0, 1 and 2 expect the codes 1, 2 and 3 given to the
        // logging tasks, and index 3 expects 0xDEAD, which is printed as 57005.
        const int expected = i + 1 < threads.size() ? static_cast<int>(i) + 1 : 0xDEAD;
        out << "  " << thread.GetName() << ": exit code " << ThreadInternals::ExitCode(thread) << '\n';
        ok &= SelfTest::Expect(out, ThreadInternals::ExitCode(thread) == expected,
                               thread.GetName() + " ended with exit code " + std::to_string(expected));
    }
    return ok;
}
