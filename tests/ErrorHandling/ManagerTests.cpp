// ManagerTests.cpp - the alert manager as a global: current errors per thread, fatal-error settings
// and the terminate handler.
#include "AlertTestSupport.h"

#include "Frame/Globals.h"
#include "Infrastructure/QorCore/AlertWarnings.h"
#include "Infrastructure/QorCore/System.h"
#include "TestSupport/ProcessFolder.h"

#include <atomic>
#include <filesystem>
#include <thread>

using namespace AlertTest;

// Tests what the process-wide alert manager keeps between alerts: the last error of each thread,
// the counts of raised errors, and the settings for fatal errors. The tests share this one
// manager, so a setting left changed by one is seen by those that run after it, and several tests
// put back what they change. The last test ends child processes through the terminate handler to
// check their exit status.
TEST(AlertManagerGlobal, RegisteredWithItsCurrentErrors)
{
    Globals* globals = Globals::Instance();
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(globals->Find<AlertManager>("AlertManager"), AlertManager::Instance());
    EXPECT_NE(AlertManager::Instance(), nullptr);
    EXPECT_NE(CurrentErrors::Instance(), nullptr);
}

TEST(CurrentErrorsPerThread, EachThreadKeepsItsLastErrorUnraised)
{
    RegisteredListener listener;
    EXPECT_TRUE(RaiseThrows(LogicError("main first"), false));
    EXPECT_TRUE(RaiseThrows(LogicError("main last"), false));
    std::string seenByOther;
    // Raises its own error between the main thread's raises and the main thread's look-up, which
    // must not replace what is kept for the main thread.
    std::thread other([&seenByOther] {
        EXPECT_TRUE(RaiseThrows(IOError("other thread"), false));
        Error current;
        EXPECT_TRUE(CurrentErrors::Instance()->Get(current));
        seenByOther = current.what();
    });
    other.join();
    // Written by the other thread, but read only after the join, so the two accesses cannot
    // overlap.
    EXPECT_EQ(seenByOther, "other thread");

    const int handledBefore = listener.handled;
    {
        Error current;
        ASSERT_TRUE(CurrentErrors::Instance()->Get(current));
        EXPECT_STREQ(current.what(), "main last");
        EXPECT_FALSE(current.GetRaisedStatus());
    }
    EXPECT_EQ(listener.handled, handledBefore) << "the kept copies are not raised";
}

TEST(CurrentErrorsPerThread, ThreadWithoutOwnErrorGetsAnyRecordedOne)
{
    // Makes sure at least one error is on record for the new thread to find.
    EXPECT_TRUE(RaiseThrows(LogicError("recorded"), false));
    bool found = false;
    std::thread([&found] {
        Error any;
        // This thread has raised nothing, so Get falls back on an error recorded by another
        // thread. Which one is left open, so only success is checked.
        found = CurrentErrors::Instance()->Get(any);
    }).join();
    EXPECT_TRUE(found);
}

namespace {

QOR_ERROR_CLASS(ConcurrentError, LogicError, AlertInfo::eERROR, "Concurrent %1%");
QOR_WARNING_CLASS(ConcurrentWarning, "Concurrent %1%");

} // namespace

// Counts raised errors from any thread.
class AtomicListener : public AlertListener {
public:
    // Several threads can be broadcasting to the same listener at once, so a plain int would be a
    // data race.
    std::atomic<int> raised{0};
    void ErrorRaised(Error&) override { ++raised; }
};

TEST(AlertManagerThreads, ConcurrentRaisesAreEachCountedOnce)
{
    constexpr int kThreads = 4;
    constexpr int kRaises = 200;
    // Alive until every thread has ended, so no broadcast can reach a destroyed listener.
    std::vector<AtomicListener> listeners(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([t, &listeners] {
            for (int i = 0; i < kRaises; ++i) {
                // Adding and removing the listener in every round changes the listener list while
                // other threads are broadcasting.
                AlertManager::Instance()->AddAlertListener(listeners[t]);
                const int before = listeners[t].raised.load();
                EXPECT_TRUE(RaiseThrows(ConcurrentError(t), false));
                // Only "greater than" can be expected, since raises on other threads may reach
                // this listener as well; with four threads the count can rise by more than one.
                EXPECT_GT(listeners[t].raised.load(), before);
                AlertManager::Instance()->RemoveAlertListener(listeners[t]);
                ConcurrentWarning(i).RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.Tests.Alerts");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    AlertManager::ErrorRecords errors;
    AlertManager::Instance()->GetRaisedErrorRecords(errors);
    std::uint32_t raised = 0;
    for (const ErrorRecord& record : errors) {
        // ConcurrentError is raised by this test alone, so its record needs no starting count: 4
        // threads with 200 raises each must give exactly 800.
        if (record.GetClass() == ReadableTypeName(typeid(ConcurrentError))) {
            raised = record.GetRaisedCount();
        }
    }
    EXPECT_EQ(raised, static_cast<std::uint32_t>(kThreads * kRaises));
}

// Holds only while no earlier test has left another path set.
TEST(FatalErrorBasePath, StartsAsTheProcessDirectory)
{
    const std::string processPath = TestSupport::StartupProcessPath();
    ASSERT_EQ(processPath.back(), '/');
    EXPECT_EQ(AlertManager::Instance()->GetFatalErrorBasePath(), processPath);
}

TEST(FatalErrorBasePath, AcceptsValidTextsEndingInTheirOwnSeparator)
{
    AlertManager& manager = *AlertManager::Instance();
    const std::string saved = manager.GetFatalErrorBasePath();
    const struct {
        const char* path;
        const char* stored;
    } cases[] = {
        {"C:\\temp\\test\\", "C:\\temp\\test\\"},
        {"C:\\temp", "C:\\temp\\"},
        {"\\\\server\\share\\dumps", "\\\\server\\share\\dumps\\"},
        {"/home/u/c++/build", "/home/u/c++/build/"},
        {"/var/crash/", "/var/crash/"},
        {"reports/fatal", "reports/fatal/"},
    };
    for (const auto& item : cases) {
        EXPECT_TRUE(manager.SetFatalErrorBasePath(item.path)) << item.path;
        EXPECT_EQ(manager.GetFatalErrorBasePath(), item.stored);
    }
    // The stored path ends in a separator, so setting it again restores it exactly.
    EXPECT_TRUE(manager.SetFatalErrorBasePath(saved));
    EXPECT_EQ(manager.GetFatalErrorBasePath(), saved);
}

TEST(FatalErrorBasePath, RefusesInvalidTextsWithAWarningAndKeepsThePath)
{
    AlertManager& manager = *AlertManager::Instance();
    const std::string saved = manager.GetFatalErrorBasePath();
    RegisteredListener listener;
    const std::string longComponent(300, 'x');
    const std::string cases[] = {
        "C:|||junk|||temp\\test",
        "",
        "/tmp/" + longComponent,
        std::string("/tmp/a\0b", 8),
    };
    for (const std::string& path : cases) {
        // Cleared for each row, so that the message of an earlier refusal cannot pass for this
        // one.
        listener.warningMessage.clear();
        EXPECT_FALSE(manager.SetFatalErrorBasePath(path)) << path;
        EXPECT_EQ(manager.GetFatalErrorBasePath(), saved);
        // The warning quotes the refused text in full, including the part after the zero
        // character.
        EXPECT_EQ(listener.warningMessage, "Attempted to set an invalid fatal error base path of:\n" + path);
    }
}

TEST(FatalErrorSettings, PlainValuesWithTheirDefaults)
{
    AlertManager& manager = *AlertManager::Instance();
    // The defaults are read before anything is set, so each changed value is put back for later
    // tests.
    EXPECT_EQ(manager.GetDumpPolicy(), eDUMP_SMALL);
    manager.SetDumpPolicy(eDUMP_FULL);
    EXPECT_EQ(manager.GetDumpPolicy(), eDUMP_FULL);
    manager.SetDumpPolicy(eDUMP_SMALL);

    EXPECT_EQ(AlertManager::GetMaxFatalErrorReports(), 1);
    AlertManager::SetMaxFatalErrorReports(3);
    EXPECT_EQ(AlertManager::GetMaxFatalErrorReports(), 3);
    AlertManager::SetMaxFatalErrorReports(1);

    manager.AddFatalErrorInfo("Build", "1");
    // A second value under the same name replaces the first.
    manager.AddFatalErrorInfo("Build", "2");
    EXPECT_EQ(manager.GetFatalErrorInfo().at("Build"), "2");
}

TEST(TerminateHandlerDeathTest, UncaughtExceptionOnAnyThreadEndsWithStatus255)
{
    // The reports go to the test's own working directory.
    AlertManager::Instance()->SetFatalErrorBasePath(std::filesystem::current_path().string());
    // The statement runs in a child process, so the test program itself survives the termination.
    EXPECT_EXIT(std::terminate(), ::testing::ExitedWithCode(255), "");
    // An exception that leaves a thread's function makes the runtime call std::terminate, so it
    // ends with the same status as the direct call above.
    EXPECT_EXIT(std::thread([] { throw LogicError("nobody catches"); }).join(), ::testing::ExitedWithCode(255), "");
}
