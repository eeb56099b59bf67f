// ProcessMutexTests.cpp - the process mutex across processes: exclusion, re-entrance, abandoned and
// timed-out waits, its kernel-object name, and opening one name from several processes at once.
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/ProcessMutex.h"
#include "Platform/NamedMutex.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/ExpectRaised.h"
#include "TestSupport/Files.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qor::Core;
using TestSupport::ChildProcess;
using TestSupport::ChildResult;

namespace {

// Checks ProcessMutex between real processes and threads. The fixture gives each test a mutex name
// of its own, and the tests change the mutex here or in a probe program, then ask a helper process
// whether it is free. Files in a temporary directory keep this process and the probes in step.
// Listeners and captures are set up before the call they watch, since they see only what is raised
// while they live. The last two tests deal with the name itself and do without the fixture.
const Elapse kUnbounded(2147483647, Elapse::Seconds);

// The messages of the WaitAbandoned warnings raised while it lives.
class AbandonedWarnings : public AlertListener {
public:
    // The manager is shared by the whole process and is given this very object, so the destructor
    // has to take it off again before it goes.
    AbandonedWarnings() { AlertManager::Instance()->AddAlertListener(*this); }
    ~AbandonedWarnings() override { AlertManager::Instance()->RemoveAlertListener(*this); }

    void WarningRaised(Warning& warning) override
    {
        // Other kinds of warning are ignored, so tests can compare the whole list with the one
        // message they expect.
        if (dynamic_cast<WaitAbandoned*>(&warning) != nullptr) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_messages.push_back(warning.GetData(AlertInfo::sMESSAGE));
        }
    }
    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_messages;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_messages;
};

std::string AbandonedMessage(const std::string& name)
{
    return "Acquired process lock named " + name + " after lock owner terminated before releasing lock";
}

// A mutex name of its own per test and process, removed from the system afterwards.
class ProcessMutexAcrossProcesses : public ::testing::Test {
protected:
    // The process id keeps test runs at the same time apart, and the test's name keeps the tests
    // of one run apart.
    ProcessMutexAcrossProcesses()
        : name("QorCoreTest/" + std::to_string(::getpid()) + "/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())
    {
    }
    // Remove wants the full system name with its "Global\" prefix, whereas ProcessMutex is given
    // the name without it.
    ~ProcessMutexAcrossProcesses() override { Qor::Platform::NamedMutex::Remove("Global\\" + name); }

    // The helper program's verdict on the mutex: 0 when held elsewhere, 1 when it was free.
    ChildResult AskHelper() const { return ChildProcess({UNIT_TEST_PROCESS, "-t", "ProcessMutex", "-p1", name}).Run(); }

    ChildResult RunProbe(std::vector<std::string> arguments) const
    {
        // The program's path goes in front, so callers pass only the mode and its arguments. Run
        // returns the probe's result, so the probe has ended by then.
        arguments.insert(arguments.begin(), PROCESS_MUTEX_PROBE);
        return ChildProcess(std::move(arguments)).Run();
    }

    const std::string name;
};

TEST_F(ProcessMutexAcrossProcesses, HelperSeesTheMutexHeldUntilTheScopeLockEnds)
{
    ProcessMutex mutex(name);
    {
        // kUnbounded is 2147483647 seconds, about 68 years, so in effect this waits without limit.
        const Qor::Core::Lock lock(mutex, kUnbounded);
        // Another process has to ask: the owner may lock again, so a try from this thread would
        // succeed and prove nothing.
        const ChildResult held = AskHelper();
        EXPECT_TRUE(held.Exited(0)) << held;
    }
    const ChildResult free = AskHelper();
    EXPECT_TRUE(free.Exited(1)) << free;
}

TEST_F(ProcessMutexAcrossProcesses, LockedTwiceIsHeldUntilUnlockedTwice)
{
    ProcessMutex mutex(name);
    mutex.Lock(kUnbounded);
    // The owner gets the mutex again without waiting, and this counts as a second lock. After one
    // Unlock the helper still sees it held, after two it is free.
    ASSERT_TRUE(mutex.TryLock(Elapse(0)));
    mutex.Unlock();
    const ChildResult afterOne = AskHelper();
    EXPECT_TRUE(afterOne.Exited(0)) << afterOne;
    mutex.Unlock();
    const ChildResult afterTwo = AskHelper();
    EXPECT_TRUE(afterTwo.Exited(1)) << afterTwo;
}

TEST_F(ProcessMutexAcrossProcesses, DestroyingTheHolderDoesNotUnlock)
{
    {
        ProcessMutex mutex(name);
        mutex.Lock(kUnbounded);
    }
    const ChildResult held = AskHelper();
    EXPECT_TRUE(held.Exited(0)) << held;
    // Ownership lies with the thread and the name, not with the object: a new ProcessMutex of the
    // same name on the same thread can release what the destroyed one locked.
    ProcessMutex(name).Unlock();
    const ChildResult free = AskHelper();
    EXPECT_TRUE(free.Exited(1)) << free;
}

TEST_F(ProcessMutexAcrossProcesses, HeldElsewhereTimesOutThenIsTakenOnceReleased)
{
    const TestSupport::TemporaryDirectory directory;
    // Runs on a thread of its own because RunProbe blocks until the probe ends. The future is
    // declared after the directory, so even when an assertion leaves early, its destructor waits
    // for the probe before the directory is removed.
    auto holder = std::async(std::launch::async,
                             [&] { return RunProbe({"hold", name, directory.Path().string()}); });
    // Without this wait the tries below could get the mutex before the probe has it.
    ASSERT_TRUE(TestSupport::BecomesTrue([&] { return std::filesystem::exists(directory / "locked"); }));

    ProcessMutex mutex(name);
    EXPECT_FALSE(mutex.TryLock(Elapse(0, Elapse::Seconds)));
    // Running out of time makes TryLock return false, but makes Lock raise LockTimeout, with the
    // waiting time in the message.
    const auto timeout = TestSupport::ExpectRaised<LockTimeout>([&] { mutex.Lock(Elapse(1, Elapse::Seconds)); });
    ASSERT_TRUE(timeout.has_value());
    EXPECT_STREQ(timeout->what(), "Attempt to lock mutex timed out after waiting for 00:00:01.000.000.000");

    TestSupport::WriteFile(directory / "release", "");
    // The long limit gives the probe time to notice the release file; the call returns as soon as
    // the mutex is obtained.
    EXPECT_TRUE(mutex.TryLock(Elapse(120, Elapse::Seconds)));
    mutex.Unlock();
    const ChildResult result = holder.get();
    EXPECT_TRUE(result.Exited(0)) << result;
}

TEST_F(ProcessMutexAcrossProcesses, HolderEndingWithoutUnlockLeavesItAbandonedToTheNextLock)
{
    const ChildResult abandoned = RunProbe({"abandon", name});
    ASSERT_TRUE(abandoned.Exited(0)) << abandoned;

    const AbandonedWarnings warnings;
    ProcessMutex mutex(name);
    mutex.Lock(kUnbounded);
    // Lock still succeeds on an abandoned mutex and reports it with exactly one warning. The
    // helper then sees it held as usual.
    EXPECT_EQ(warnings.Messages(), std::vector<std::string>{AbandonedMessage(name)});
    const ChildResult held = AskHelper();
    EXPECT_TRUE(held.Exited(0)) << held;
    mutex.Unlock();
    const ChildResult free = AskHelper();
    EXPECT_TRUE(free.Exited(1)) << free;
}

TEST_F(ProcessMutexAcrossProcesses, TryLockOnAnAbandonedMutexTakesItOnceSoOneUnlockFreesIt)
{
    const ChildResult abandoned = RunProbe({"abandon", name});
    ASSERT_TRUE(abandoned.Exited(0)) << abandoned;

    const AbandonedWarnings warnings;
    ProcessMutex mutex(name);
    EXPECT_TRUE(mutex.TryLock(Elapse(0)));
    EXPECT_EQ(warnings.Messages(), std::vector<std::string>{AbandonedMessage(name)});
    // Taking over must count as one lock. If it counted as two, the helper would still find the
    // mutex held after this single Unlock.
    mutex.Unlock();
    const ChildResult free = AskHelper();
    EXPECT_TRUE(free.Exited(1)) << free;
}

TEST_F(ProcessMutexAcrossProcesses, OwnerThreadEndingWithoutUnlockLeavesItAbandoned)
{
    ProcessMutex mutex(name);
    // The process lives on but the owning thread has ended, which is enough to leave the mutex
    // abandoned, since a thread owns it.
    std::thread([&] { mutex.Lock(kUnbounded); }).join();

    const AbandonedWarnings warnings;
    EXPECT_TRUE(mutex.TryLock(Elapse(0)));
    EXPECT_EQ(warnings.Messages(), std::vector<std::string>{AbandonedMessage(name)});
    mutex.Unlock();
    const ChildResult free = AskHelper();
    EXPECT_TRUE(free.Exited(1)) << free;
}

TEST_F(ProcessMutexAcrossProcesses, SeveralProcessesOpeningOneNewNameAtOnceAllSucceed)
{
    const TestSupport::TemporaryDirectory directory;
    std::vector<std::future<ChildResult>> openers;
    for (int i = 0; i < 4; ++i) {
        openers.push_back(std::async(std::launch::async,
                                     [&] { return RunProbe({"open", name, directory.Path().string()}); }));
    }
    // Written before any result is collected, because get() blocks until its probe has ended.
    TestSupport::WriteFile(directory / "go", "");
    for (auto& opener : openers) {
        const ChildResult result = opener.get();
        EXPECT_TRUE(result.Exited(0)) << result;
    }
}

TEST_F(ProcessMutexAcrossProcesses, ACreatorKilledHalfWayDoesNotSpoilTheName)
{
    // This mode is given the full system name, prefix included, unlike the other modes.
    const ChildResult creator = RunProbe({"half-create", "Global\\" + name});
    ASSERT_TRUE(creator.Exited(0)) << creator;

    // Must exist before the mutex does, because the assertion looked for is reported while the
    // mutex is constructed.
    const TestSupport::DebugCapture capture;
    ProcessMutex mutex(name);
    EXPECT_FALSE(capture.ReportedAssertion("m_hMutex != 0")) << capture.Text();
    ASSERT_TRUE(mutex.TryLock(Elapse(0)));
    const ChildResult held = AskHelper();
    EXPECT_TRUE(held.Exited(0)) << held;
    mutex.Unlock();
}

TEST(ProcessMutexName, BackslashesBecomeSlashesInAnEncodedGlobalObjectPrivateToTheUser)
{
    // Backslashes in the given name become slashes, then the "Global\" prefix is added and the
    // whole is percent-encoded into a single file name: %5C is the prefix's backslash and %2F a
    // slash. Mode 0600 lets only the owner read and write it.
    const std::string object = "/dev/shm/QorCore.Global%5CTest%2FBackslash%2FReplacement";
    ProcessMutex mutex("Test\\Backslash\\Replacement");
    EXPECT_EQ(mutex.GetName(), "Test/Backslash/Replacement");
    EXPECT_TRUE(std::filesystem::is_regular_file(object));
    EXPECT_EQ(TestSupport::ModeOf(object), 0600u);
    Qor::Platform::NamedMutex::Remove("Global\\Test/Backslash/Replacement");
}

TEST(ProcessMutexName, ANameTheSystemRefusesLeavesNoMutex)
{
    // 300 characters exceed the 255 bytes Linux allows in a file name, so no object can be
    // created.
    const std::string name(300, 'n');
    const TestSupport::DebugCapture capture;
    ProcessMutex mutex(name);
    EXPECT_TRUE(capture.ReportedAssertion("m_hMutex != 0")) << capture.Text();
    // Without a mutex TryLock just returns false, while Lock raises WaitFailed with the system's
    // error text.
    EXPECT_FALSE(mutex.TryLock(Elapse(0)));
    const auto failed = TestSupport::ExpectRaised<WaitFailed>([&] { mutex.Lock(Elapse(1, Elapse::Seconds)); });
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(std::string(failed->what()), "Failed to acquire lock for process mutex named " + name +
                                               " due to following error: \n\nBad file descriptor\n");
    // Must simply return; an exception here would fail the test.
    mutex.Unlock();
}

} // namespace
