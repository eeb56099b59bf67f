// ThreadTests.cpp - threads: names, settings, start, results, failures, listeners and restarts.
#include "ThreadTestSupport.h"

#include "Infrastructure/QorCore/Time.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/LogRecorder.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace Qor::Core;
using TestSupport::BecomesTrue;
using ThreadsTest::FinalExitCode;
using ThreadsTest::MakeTask;
using ThreadsTest::RecordingListener;
using ThreadsTest::UntilStopped;

namespace {

// These tests drive a Thread through its life: creation, start, result or error, restart, and the
// name, nice value and stack size it runs with. A test builds a thread with Thread::Create, gives
// it a task from MakeTask or UntilStopped, and waits with WaitFor or FinalExitCode before it reads
// what the run left behind. Failures are seen from several sides at once: the thread's last error,
// a RecordingListener, the captured log and the captured assertions. Tasks share atomics with the
// test body by reference, so a test has to see its run finish before those locals go away. Stack
// settings are process-wide and are put back by a fixture.
const Elapse kLong(30, Elapse::Seconds);

// Keeps log order and matches by prefix only. A message shorter than `start` compares unequal
// instead of throwing, so short entries are simply passed over.
std::vector<std::string> LinesStartingWith(const TestSupport::RecordingHandler& log, const std::string& start)
{
    std::vector<std::string> lines;
    for (const QorLogEntry& entry : log.EntriesOf("Qor.Core.Thread")) {
        if (entry.Message.compare(0, start.size(), start) == 0) {
            lines.push_back(entry.Message);
        }
    }
    return lines;
}

// Gives -1 when the name does not have the default form: sscanf then stores nothing and the
// initial value stays. "QorThread 0012" gives 12, since %d reads leading zeros as decimal.
int DefaultNumber(const boost::shared_ptr<Thread>& thread)
{
    int number = -1;
    std::sscanf(thread->GetName().c_str(), "QorThread %d", &number);
    return number;
}

} // namespace

TEST(ThreadCreation, NewThreadIsIdleWithADefaultName)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    // IsState accepts eTHREAD_NOT_RUNNING although GetState reports eTHREAD_IDLE, so the two calls
    // are not interchangeable when testing for a thread that can be started.
    EXPECT_TRUE(thread->IsState(Thread::eTHREAD_NOT_RUNNING));
    EXPECT_EQ(thread->GetState(), Thread::eTHREAD_IDLE);
    EXPECT_FALSE(thread->HasBegun());
    EXPECT_EQ(thread->GetResult(), 0);
    EXPECT_FALSE(thread->GetLastError());
    EXPECT_EQ(thread->GetThreadID(), 0u);
    EXPECT_EQ(thread->GetPriority(), Thread::ePRIORITY_NORMAL);
    EXPECT_EQ(thread->GetStackSize(), 65536u);
    // Only the length is compared, because the number depends on how many threads the process has
    // created before.
    EXPECT_EQ(thread->GetName().size(), std::string("QorThread 0000").size());
}

TEST(ThreadCreation, NamedThreadStillUsesUpADefaultNumber)
{
    const boost::shared_ptr<Thread> first = Thread::Create("");
    const boost::shared_ptr<Thread> named = Thread::Create("Worker");
    const boost::shared_ptr<Thread> third = Thread::Create("");
    EXPECT_EQ(named->GetName(), "Worker");
    const int a = DefaultNumber(first);
    const int c = DefaultNumber(third);
    // Stops here if the first name could not be read, as -1 would make the sum below meaningless.
    ASSERT_GE(a, 0);
    // Numbers run from 0 to 10000 and then begin again. With a = 9998 the third thread gets 10000;
    // with a = 9999 the sum 10001 becomes 0.
    EXPECT_EQ(c, a + 2 > 10000 ? a + 2 - 10001 : a + 2);
}

TEST(ThreadRun, TaskResultCompletesAndTellsEachListenerOnce)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("Seven");
    RecordingListener first;
    RecordingListener second;
    thread->AddListener(first);
    thread->AddListener(second);
    ASSERT_TRUE(thread->Start(MakeTask([](TaskDirective&) { return 7; })));
    ASSERT_TRUE(thread->WaitFor(&kLong));
    EXPECT_EQ(thread->GetResult(), 7);
    EXPECT_EQ(thread->GetState(), Thread::eTHREAD_COMPLETED);
    EXPECT_TRUE(thread->HasCompleted());
    // Read straight after WaitFor with no further polling, so both listeners must have been told
    // by the time the wait returns.
    EXPECT_EQ(first.Completes(), 1);
    EXPECT_EQ(second.Completes(), 1);
    EXPECT_TRUE(first.Errors().empty());
    // The exit code is the task's own result. Waiting for the run's end also keeps both listeners
    // in scope until the thread has finished with them.
    EXPECT_EQ(FinalExitCode(*thread), 7);
}

TEST(ThreadRun, TaskErrorIsRecordedToldBeforeTheStateAndLogged)
{
    TestSupport::RecordingHandler log;
    TestSupport::HandlerScope scope(log);
    const boost::shared_ptr<Thread> thread = Thread::Create("Failing");
    RecordingListener listener;
    thread->AddListener(listener);
    // The return type is spelled out because a body that only throws would deduce void, which does
    // not convert to a function returning int.
    thread->Start(MakeTask([](TaskDirective&) -> int { throw LogicError("the message M"); }));
    // Waits for the whole run to end, not just for a result, so everything checked below is
    // settled. -1 is the exit code of a run whose task threw.
    ASSERT_EQ(FinalExitCode(*thread), -1);
    EXPECT_EQ(thread->GetState(), Thread::eTHREAD_ERROR);
    ASSERT_TRUE(thread->GetLastError());
    EXPECT_EQ(thread->GetLastError()->GetData(AlertInfo::sMESSAGE), "the message M");
    EXPECT_EQ(listener.Errors(), std::vector<std::string>{"the message M"});
    // The single false means the handler was called once, while the thread was not yet in
    // eTHREAD_ERROR: listeners hear of an error before the state shows it. The vector is read
    // without the listener's lock, which needs the run to have ended first.
    EXPECT_EQ(listener.errorStateAlreadySet, std::vector<bool>{false});
    EXPECT_EQ(listener.Completes(), 0);
    EXPECT_EQ(thread->GetResult(), -1);
    const std::vector<QorLogEntry> lines = log.EntriesOf("Qor.Core.Thread");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "Thread Failing terminated due to error:\nthe message M");
    EXPECT_EQ(lines[0].Severity, QorLogError);
}

TEST(ThreadRun, UnknownThrowBecomesAnUnknownErrorHandedToTheLog)
{
    TestSupport::RecordingHandler log;
    TestSupport::HandlerScope scope(log);
    const boost::shared_ptr<Thread> thread = Thread::Create("Odd");
    // An int is not an Error, so there is no message to pass on and the thread has to make up an
    // error of its own that names it.
    thread->Start(MakeTask([](TaskDirective&) -> int { throw 42; }));
    ASSERT_EQ(FinalExitCode(*thread), -1);
    EXPECT_EQ(thread->GetState(), Thread::eTHREAD_ERROR);
    ASSERT_TRUE(thread->GetLastError());
    const std::string message = "Thread Odd terminated due to an unknown error thrown from Task Run()";
    EXPECT_EQ(thread->GetLastError()->GetData(AlertInfo::sMESSAGE), message);
    const std::vector<QorLogEntry> entries = log.EntriesOf("Qor.Core.Thread");
    ASSERT_EQ(entries.size(), 1u);
    // Here the log entry is that of a raised error, with more text around the message, so
    // fragments are searched for instead of comparing the whole line.
    EXPECT_NE(entries[0].Message.find("Error Raised"), std::string::npos);
    EXPECT_NE(entries[0].Message.find(message), std::string::npos);
}

TEST(ThreadRun, NullTaskIsReportedTwiceAndEndsInError)
{
    TestSupport::RecordingHandler log;
    TestSupport::HandlerScope scope(log);
    TestSupport::DebugCapture debug;
    const boost::shared_ptr<Thread> thread = Thread::Create("Empty");
    RecordingListener listener;
    thread->AddListener(listener);
    thread->Start(boost::shared_ptr<Task>());
    // A missing task ends with exit code 1, unlike the -1 of a task that throws.
    ASSERT_EQ(FinalExitCode(*thread), 1);
    EXPECT_TRUE(debug.ReportedAssertion("p_spTask"));
    EXPECT_EQ(thread->GetState(), Thread::eTHREAD_ERROR);
    const std::string message = "Attempted to run thread Empty with a NULL Task pointer";
    // The same message arrives twice, and the second report finds the thread already in
    // eTHREAD_ERROR. That is why the assertion on an unchanged state is expected as well.
    EXPECT_EQ(listener.Errors(), (std::vector<std::string>{message, message}));
    EXPECT_TRUE(debug.ReportedAssertion("m_eState != state"));
    // Filtering by prefix leaves out the other entries of this log and shows that the termination
    // line itself is written once.
    EXPECT_EQ(LinesStartingWith(log, "Thread Empty terminated"),
              std::vector<std::string>{"Thread Empty terminated due to error thrown from Run():\n" + message});
}

TEST(ThreadRun, StartWithATimeoutReturnsOnceRunning)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    // The task stays in its wait until a stop is requested, so the running state checked next
    // cannot have passed already.
    ASSERT_TRUE(thread->Start(UntilStopped(), kLong));
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_TRUE(thread->IsAlive());
    EXPECT_NE(thread->GetThreadID(), 0u);
    // The stop request is what lets the task return. A run ended this way counts as completed, not
    // as an error.
    EXPECT_TRUE(thread->Stop(kLong));
    EXPECT_EQ(thread->GetState(), Thread::eTHREAD_COMPLETED);
}

TEST(ThreadRun, TheRunKeepsItsThreadAliveAfterTheLastClientPointer)
{
    std::atomic<bool> release{false};
    std::atomic<bool> ended{false};
    // A weak pointer adds no owner, so it expires exactly when the run drops the last shared one.
    boost::weak_ptr<Thread> watched;
    {
        const boost::shared_ptr<Thread> thread = Thread::Create("");
        watched = thread;
        thread->Start(MakeTask([&](TaskDirective&) {
            while (!release.load()) {
                QorSleep(Elapse(1, Elapse::Milliseconds), false);
            }
            ended.store(true);
            return 0;
        }));
    }
    // The task cannot return while `release` is false, so at this point the run is the only owner
    // left.
    EXPECT_FALSE(watched.expired());
    release.store(true);
    // Polled, since the run gives up its pointer some time after the task returns. It also keeps
    // the captured atomics in scope until the task is done with them.
    EXPECT_TRUE(BecomesTrue([&] { return watched.expired(); }));
    EXPECT_TRUE(ended.load());
}

TEST(ThreadRun, RestartsRunTheNewTaskWithTheIdOfTheNewSystemThread)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("Restarted");
    for (int run = 0; run < 50; ++run) {
        // A fresh value for each round, so an id left from an earlier run cannot satisfy the
        // comparison.
        std::atomic<std::uint32_t> seen{0};
        thread->Start(MakeTask([&seen, run](TaskDirective&) {
            seen.store(Thread::GetCurrentId());
            return run;
        }));
        // Nothing but this wait separates two rounds, so the next Start has to be accepted as soon
        // as WaitFor has returned.
        ASSERT_TRUE(thread->WaitFor(&kLong)) << run;
        ASSERT_EQ(thread->GetResult(), run);
        EXPECT_EQ(thread->GetThreadID(), seen.load()) << run;
        EXPECT_FALSE(thread->GetLastError());
    }
    EXPECT_EQ(FinalExitCode(*thread), 49);
}

TEST(ThreadRun, RestartClearsTheLastError)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->Start(MakeTask([](TaskDirective&) -> int { throw LogicError("first run"); }));
    ASSERT_EQ(FinalExitCode(*thread), -1);
    // Makes sure there is an error to clear; otherwise the last check would pass without proving
    // anything.
    ASSERT_TRUE(thread->GetLastError());
    thread->Start(MakeTask([](TaskDirective&) { return 3; }));
    ASSERT_TRUE(thread->WaitFor(&kLong));
    EXPECT_EQ(thread->GetResult(), 3);
    EXPECT_FALSE(thread->GetLastError());
}

namespace {

// Starts its thread again, twice, from the handler of the completed run: the handler holds the
// state lock, so the new run stays launched and not yet RUNNING while the second Start is made.
class RestartsTwice : public Thread::Listener {
public:
    explicit RestartsTwice(boost::shared_ptr<Task> task) : m_task(task) {}
    void ThreadComplete(boost::shared_ptr<Thread> thread) override
    {
        // The restarted run completes too and calls this handler again. Only the first call finds
        // 0, which keeps the thread from restarting without end.
        if (m_restarts.fetch_add(1) == 0) {
            first.store(thread->Start(m_task) ? 1 : 0);
            // Stored after `first`, so a test that sees `second` leave -1 can read both. 1 stands
            // for an accepted Start and 0 for a refused one.
            second.store(thread->Start(m_task) ? 1 : 0);
        }
    }
    std::atomic<int> first{-1};
    std::atomic<int> second{-1};

private:
    boost::shared_ptr<Task> m_task;
    std::atomic<int> m_restarts{0};
};

} // namespace

TEST(ThreadRun, SecondStartWhileTheNewRunIsNotYetRunningIsRefused)
{
    TestSupport::DebugCapture debug;
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
    RestartsTwice restarts(MakeTask([&](TaskDirective&) {
        ++runs;
        while (!release.load()) {
            QorSleep(Elapse(1, Elapse::Milliseconds), false);
        }
        return 2;
    }));
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->AddListener(restarts);
    thread->Start(MakeTask([](TaskDirective&) { return 1; }));
    ASSERT_TRUE(BecomesTrue([&] { return restarts.second.load() != -1; }));
    EXPECT_EQ(restarts.first.load(), 1);
    EXPECT_EQ(restarts.second.load(), 0);
    EXPECT_TRUE(debug.ReportedAssertion("IsState(eTHREAD_NOT_RUNNING)"));
    // The new task loops until released, so the running state lasts and polling cannot miss it.
    // Waiting for it first ties the WaitFor below to the new run and not to the completed one.
    ASSERT_TRUE(BecomesTrue([&] { return thread->IsRunning(); }));
    release.store(true);
    EXPECT_TRUE(thread->WaitFor(&kLong));
    EXPECT_EQ(thread->GetResult(), 2);
    // The refused Start leaves nothing queued: the task ran once although it was handed over
    // twice.
    EXPECT_EQ(runs.load(), 1);
    // The run can hold the thread a little beyond this scope, so the listener is taken off before
    // it is destroyed.
    thread->RemoveListener(restarts);
}

TEST(ThreadNames, ProcShowsTheNameCutTo15Bytes)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("A rather long thread name");
    std::atomic<bool> inTask{false};
    thread->Start(MakeTask([&](TaskDirective& directive) {
        inTask.store(true);
        directive.WaitForStopRequest();
        return 0;
    }));
    ASSERT_TRUE(BecomesTrue([&] { return inTask.load(); })); // named when its run began
    // Linux keeps 16 bytes for a thread's name, the last of them the terminating zero.
    EXPECT_EQ(ThreadsTest::ProcComm(thread->GetThreadID()), "A rather long t");
    thread->Stop(kLong);
}

TEST(ThreadPriorities, LowerPrioritiesRaiseTheNiceValue)
{
    const int base = ThreadsTest::ProcNice(0);
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->SetPriority(static_cast<Thread::EPriority>(2));
    ASSERT_TRUE(thread->Start(UntilStopped(), kLong));
    // The expectation is relative because the tests may themselves run niced: a base of 0 gives
    // 10, a base of 12 is capped at 19.
    EXPECT_EQ(ThreadsTest::ProcNice(thread->GetThreadID()), std::min(base + 10, 19));
    // Changed while the thread runs, so the new nice value must show without a restart. Both
    // changes raise the value, which Linux allows without privileges.
    thread->SetPriority(Thread::ePRIORITY_LOWEST);
    EXPECT_EQ(ThreadsTest::ProcNice(thread->GetThreadID()), 19);
    EXPECT_EQ(thread->GetPriority(), Thread::ePRIORITY_LOWEST);
    thread->Stop(kLong);
}

namespace {

// Restores the process-wide stack settings a test changes.
class StackSettings : public ::testing::Test {
protected:
    // Runs after each test of the fixture, even one cut short by a failed ASSERT. Without it the
    // sizes other tests expect, such as 65536 for a new thread, would depend on test order.
    ~StackSettings() override
    {
        Thread::SetStackSizeLimits(65536, 1048576);
        Thread::SetStackSizeTransform(0, 1);
        Thread::SetDefaultStackSize(65536);
    }
};

} // namespace

TEST_F(StackSettings, RequestsAreClampedThenTransformed)
{
    EXPECT_EQ(ThreadInternals::ComputedStackSize(4096), 65536u);
    EXPECT_EQ(ThreadInternals::ComputedStackSize(2097152), 1048576u);
    Thread::SetStackSizeTransform(4096, 2);
    // Multiplied first, then added to: 65536 * 2 + 4096 = 135168. The other order would give
    // 139264.
    EXPECT_EQ(ThreadInternals::ComputedStackSize(65536), 135168u);
    Thread::SetStackSizeTransform(0, 1);
    TestSupport::DebugCapture debug;
    // Reversed limits are reported but still take effect. The maximum is applied last and wins: a
    // request of 0 is raised to 200000 and then cut to 100000.
    Thread::SetStackSizeLimits(200000, 100000);
    EXPECT_TRUE(debug.ReportedAssertion("minSize <= maxSize"));
    for (std::uint32_t request : {0u, 4096u, 150000u, 3000000u}) {
        EXPECT_EQ(ThreadInternals::ComputedStackSize(request), 100000u) << request;
    }
}

TEST_F(StackSettings, TheSystemGetsWholeMebibytesOfAtLeastOne)
{
    const std::size_t kMiB = 1024 * 1024;
    EXPECT_EQ(ThreadInternals::HostStackSize(0), 0u);
    EXPECT_EQ(ThreadInternals::HostStackSize(65536), kMiB);
    EXPECT_EQ(ThreadInternals::HostStackSize(1048576), kMiB);
    // One byte over a mebibyte takes a second one, so sizes are rounded up, while the zero above
    // stays zero.
    EXPECT_EQ(ThreadInternals::HostStackSize(1048577), 2 * kMiB);
}

TEST_F(StackSettings, StartClampsTheStoredSizeAndNewThreadsTakeTheDefault)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->SetStackSize(4096);
    thread->Start(MakeTask([](TaskDirective&) { return 0; }));
    ASSERT_TRUE(thread->WaitFor(&kLong));
    // The clamped value replaces the requested 4096 in the thread, but the rounding to whole
    // mebibytes does not show here.
    EXPECT_EQ(thread->GetStackSize(), 65536u);
    Thread::SetDefaultStackSize(300000);
    EXPECT_EQ(Thread::Create("")->GetStackSize(), 300000u);
}

namespace {

// Overrides nothing but MustStop, so the other calls reach the base class.
class MustStopOnly : public TaskDirective {
public:
    bool MustStop() override { return false; }
};

} // namespace

TEST(TaskDirectiveDefaults, WaitsRaiseUnimplementedInterface)
{
    MustStopOnly directive;
    // Follows from MustStop returning false, with no override of its own.
    EXPECT_TRUE(directive.KeepRunning());
    try {
        directive.WaitForStopRequest();
        FAIL() << "no error";
    } catch (const TaskDirective::UnimplementedInterface& error) {
        EXPECT_EQ(error.GetData(AlertInfo::sMESSAGE),
                  "TaskDirective::WaitForStopRequest called but wasn't implemented by the TaskDirective subclass");
        EXPECT_EQ(error.GetData(AlertInfo::sLOG_NAME), "Qor.Core.TaskDirective");
    }
    // Even a wait of zero length raises the error instead of returning as timed out.
    EXPECT_THROW(directive.TimedWaitForStopRequest(Elapse(0)), TaskDirective::UnimplementedInterface);
}
