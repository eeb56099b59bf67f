// ManagerTests.cpp - the alert manager as a global: current errors per thread, fatal-error settings
// and the terminate handler.
#include "AlertTestSupport.h"

#include "Frame/Globals.h"
#include "Infrastructure/QorCore/AlertWarnings.h"
#include "Infrastructure/QorCore/System.h"

#include <thread>

using namespace AlertTest;

// Checks the process-wide alert manager through its one instance, from its registration with the
// globals to the way the process ends on an uncaught exception. The manager outlives each test, so
// a test that changes the base path, the dump policy or the report limit puts the old value back
// before it ends. The checks of starting values rely on that, since they pass only while no
// earlier change is left behind. The error tests start a second thread and join it before they
// look at what it found.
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
    // The thread raises an error of its own, so reading it back shows that main's two errors do
    // not mix with it. The string is written by reference and read only after the join, which
    // makes a lock unnecessary.
    std::thread other([&seenByOther] {
        EXPECT_TRUE(RaiseThrows(IOError("other thread"), false));
        Error current;
        EXPECT_TRUE(CurrentErrors::Instance()->Get(current));
        seenByOther = current.what();
    });
    other.join();
    EXPECT_EQ(seenByOther, "other thread");

    // The count is taken before the block below, whose end destroys the fetched copy. A copy that
    // raised itself on destruction would then change the count.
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
    EXPECT_TRUE(RaiseThrows(LogicError("recorded"), false));
    bool found = false;
    // This thread has raised nothing itself, so the error it finds must come from another thread,
    // such as the one main has just recorded.
    std::thread([&found] {
        Error any;
        found = CurrentErrors::Instance()->Get(any);
    }).join();
    EXPECT_TRUE(found);
}

TEST(FatalErrorBasePath, StartsAsTheProcessDirectory)
{
    std::string processPath;
    System::Instance()->GetProcessPath(processPath);
    ASSERT_EQ(processPath.back(), '/');
    EXPECT_EQ(AlertManager::Instance()->GetFatalErrorBasePath(), processPath);
}

TEST(FatalErrorBasePath, AcceptsValidTextsEndingInTheirOwnSeparator)
{
    AlertManager& manager = *AlertManager::Instance();
    // The path belongs to the shared manager, so it is kept here and set again at the end for the
    // tests that follow.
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
    // A missing final separator is added in the style of the text: "C:\\temp" gains a backslash
    // and "reports/fatal" a slash. A text that already ends in one is stored unchanged.
    for (const auto& item : cases) {
        EXPECT_TRUE(manager.SetFatalErrorBasePath(item.path)) << item.path;
        EXPECT_EQ(manager.GetFatalErrorBasePath(), item.stored);
    }
    EXPECT_TRUE(manager.SetFatalErrorBasePath(saved));
    EXPECT_EQ(manager.GetFatalErrorBasePath(), saved);
}

TEST(FatalErrorBasePath, RefusesInvalidTextsWithAWarningAndKeepsThePath)
{
    AlertManager& manager = *AlertManager::Instance();
    const std::string saved = manager.GetFatalErrorBasePath();
    RegisteredListener listener;
    const std::string longComponent(300, 'x');
    // The last text needs its explicit length of 8, because a string built from the bare literal
    // would stop at the null character and become the plain path "/tmp/a".
    const std::string cases[] = {
        "C:|||junk|||temp\\test",
        "",
        "/tmp/" + longComponent,
        std::string("/tmp/a\0b", 8),
    };
    for (const std::string& path : cases) {
        // Emptied for each path, so a refusal that gives no warning cannot pass on an earlier
        // message.
        listener.warningMessage.clear();
        EXPECT_FALSE(manager.SetFatalErrorBasePath(path)) << path;
        EXPECT_EQ(manager.GetFatalErrorBasePath(), saved);
        EXPECT_EQ(listener.warningMessage, "Attempted to set an invalid fatal error base path of:\n" + path);
    }
}

TEST(FatalErrorSettings, PlainValuesWithTheirDefaults)
{
    AlertManager& manager = *AlertManager::Instance();
    EXPECT_EQ(manager.GetDumpPolicy(), eDUMP_SMALL);
    manager.SetDumpPolicy(eDUMP_FULL);
    EXPECT_EQ(manager.GetDumpPolicy(), eDUMP_FULL);
    manager.SetDumpPolicy(eDUMP_SMALL);

    EXPECT_EQ(AlertManager::GetMaxFatalErrorReports(), 1);
    AlertManager::SetMaxFatalErrorReports(3);
    EXPECT_EQ(AlertManager::GetMaxFatalErrorReports(), 3);
    AlertManager::SetMaxFatalErrorReports(1);

    manager.AddFatalErrorInfo("Build", "1");
    // A second value under the same key replaces the first, so "2" is expected.
    manager.AddFatalErrorInfo("Build", "2");
    EXPECT_EQ(manager.GetFatalErrorInfo().at("Build"), "2");
}

TEST(TerminateHandlerDeathTest, UncaughtExceptionOnAnyThreadEndsWithStatus255)
{
    // The statement runs in a child process, so the test process survives it. The empty pattern
    // accepts whatever the child prints.
    EXPECT_EXIT(std::terminate(), ::testing::ExitedWithCode(255), "");
    // An exception that leaves a thread's function calls std::terminate, so the child ends before
    // the join can return.
    EXPECT_EXIT(std::thread([] { throw LogicError("nobody catches"); }).join(), ::testing::ExitedWithCode(255), "");
}
