// SystemTests.cpp - the process-wide facts, the names of threads and the facts in code contexts.
#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/System.h"
#include "Platform/ProcessInfo.h"
#include "System/ProcessPath.h"
#include "TestSupport/ProcessFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qor::Core;

namespace {

// Checks what System reports about the process, the host and the threads against the operating
// system's own answers, and that a CodeContext carries the same facts. ThreadName reads the name
// of whichever thread calls it, so the tests call it inside the thread they ask about. The process
// name is shared by the whole process and a thread's name can't be replaced once set, so tests
// that set names use threads of their own and put the process name back.
std::string ThreadName(System& system)
{
    // The starting text tells "wrote an empty name" from "wrote nothing": an unnamed thread must
    // give "", not "unchanged".
    std::string name = "unchanged";
    system.GetCurrentThreadName(name);
    return name;
}

} // namespace

TEST(SystemFacts, ProductProcessAndHost)
{
    System* system = System::Instance();
    ASSERT_NE(system, nullptr);
    std::string text;
    system->GetProductName(text);
    EXPECT_EQ(text, "QorCore");
    system->GetProductVersion(text);
    EXPECT_EQ(text, "2.1.6");
    std::string path;
    std::string name;
    path = TestSupport::StartupProcessPath();
    system->GetProcessName(name);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');
    // The folder keeps its closing slash, so folder and name join into the full path with nothing
    // between them.
    EXPECT_EQ(path + name, Qor::Platform::ExecutablePath());
    EXPECT_EQ(name, "qorcore_tests_system");
    char host[256] = {};
    // One byte less than the buffer is offered, so the last zero survives even if a long host name
    // is cut short.
    gethostname(host, sizeof host - 1);
    system->GetHostName(text);
    EXPECT_EQ(text, host);
    system->GetOsName(text);
    EXPECT_NE(text.find("Linux"), std::string::npos);
    EXPECT_GE(system->GetNumProcessors(), 1u);
}

TEST(SystemFacts, IdTextsAreTheDecimalNumbers)
{
    System& system = *System::Instance();
    std::string text;
    system.GetProcessId(text);
    EXPECT_EQ(text, std::to_string(system.GetProcessId()));
    EXPECT_EQ(system.GetProcessId(), static_cast<std::uint32_t>(getpid()));
    system.GetCurrentThreadId(text);
    EXPECT_EQ(text, std::to_string(system.GetCurrentThreadId()));
    EXPECT_EQ(system.GetCurrentThreadId(), static_cast<std::uint32_t>(gettid()));
}

TEST(ThreadNames, FirstNameWinsAndEachThreadReadsItsOwn)
{
    System& system = *System::Instance();
    std::string first;
    std::string second;
    std::string unnamed = "unchanged";
    std::thread a([&] {
        system.SetCurrentThreadName("first");
        // The second call on the same thread must have no effect; the name stays "first".
        system.SetCurrentThreadName("renamed");
        first = ThreadName(system);
    });
    std::thread b([&] {
        system.SetCurrentThreadName("second");
        second = ThreadName(system);
    });
    std::thread c([&] { unnamed = ThreadName(system); });
    // Each thread writes a string of its own, and these are read only after the joins, so the
    // strings need no lock.
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(first, "first");
    EXPECT_EQ(second, "second");
    EXPECT_EQ(unnamed, "");
}

TEST(ThreadNames, StartTimeTellsALiveThreadFromAnEndedOne)
{
    // A name is stored with its thread's start time, because Linux reuses the ids of ended threads.
    EXPECT_GT(Qor::Platform::ThreadStartTime(static_cast<std::uint32_t>(gettid())), 0u);
    EXPECT_EQ(Qor::Platform::CurrentThreadStartTime(), Qor::Platform::ThreadStartTime(static_cast<std::uint32_t>(gettid())));
    std::uint32_t ended = 0;
    std::thread worker([&ended] { ended = static_cast<std::uint32_t>(gettid()); });
    worker.join();
    // A start time of 0 means that no such thread is running. The join comes first so that the
    // worker has ended by then.
    EXPECT_EQ(Qor::Platform::ThreadStartTime(ended), 0u);
}

TEST(CodeContextFacts, AddedFromSystem)
{
    System& system = *System::Instance();
    // Runs on a new thread because a thread's first name sticks: naming the test's own thread
    // would break the unnamed check at the end.
    std::thread named([&] {
        system.SetCurrentThreadName("context thread");
        const CodeContext context("a.cpp", 1);
        EXPECT_EQ(context.Get(CodeContext::sTHREAD), "context thread");
        std::string id;
        system.GetCurrentThreadId(id);
        EXPECT_EQ(context.Get(CodeContext::sTHREAD_ID), id);
        system.GetProcessId(id);
        EXPECT_EQ(context.Get(CodeContext::sPROCESS_ID), id);
        std::string text;
        system.GetProcessName(text);
        EXPECT_EQ(context.Get(CodeContext::sPROCESS), text);
        system.GetOsName(text);
        EXPECT_EQ(context.Get(CodeContext::sOPERATING_SYSTEM), text);
    });
    named.join();
    const CodeContext unnamed("a.cpp", 1);
    // An unnamed thread has no thread entry at all, rather than an empty one.
    EXPECT_EQ(unnamed.GetContextInfo().count(CodeContext::sTHREAD), 0u);
}

// A thread keeps the facts between its code contexts: every change must still reach the next one.
TEST(CodeContextFacts, FollowNameChangesOnAnyThread)
{
    System& system = *System::Instance();
    // Saved because SetProcessName changes the name for the whole process, and other tests compare
    // it with the executable's name.
    std::string original;
    system.GetProcessName(original);
    const std::string longName(300, 'n');
    std::thread worker([&] {
        // These first contexts make the worker gather its facts before anything changes, so the
        // later checks would show stale ones.
        EXPECT_EQ(CodeContext("a.cpp", 1).Get(CodeContext::sPROCESS), original);
        EXPECT_EQ(CodeContext("a.cpp", 1).GetContextInfo().count(CodeContext::sTHREAD), 0u);
        system.SetCurrentThreadName("named later");
        EXPECT_EQ(CodeContext("a.cpp", 2).Get(CodeContext::sTHREAD), "named later");
        // The change comes from another thread, which is joined at once so that it is complete
        // before the next context is made.
        std::thread([&] { system.SetProcessName("renamed elsewhere"); }).join();
        EXPECT_EQ(CodeContext("a.cpp", 3).Get(CodeContext::sPROCESS), "renamed elsewhere");
        system.SetProcessName(longName);
        EXPECT_EQ(CodeContext("a.cpp", 4).Get(CodeContext::sPROCESS), longName);
        // The long name is checked a second time with no change between, so a context that reuses
        // kept facts must also give all 300 characters.
        EXPECT_EQ(CodeContext("a.cpp", 5).Get(CodeContext::sPROCESS), longName);
        // Shorter than the name before it, so any remainder of the long one would show.
        system.SetProcessName("short again");
        EXPECT_EQ(CodeContext("a.cpp", 6).Get(CodeContext::sPROCESS), "short again");
        EXPECT_EQ(CodeContext("a.cpp", 6).Get(CodeContext::sTHREAD), "named later");
    });
    worker.join();
    system.SetProcessName(original);
    EXPECT_EQ(CodeContext("a.cpp", 7).Get(CodeContext::sPROCESS), original);
}

TEST(CodeContextFacts, AForkedChildReportsItsOwnIds)
{
    // Made before the fork, so the facts this thread keeps are copied into the child, which must
    // still notice its new ids.
    const CodeContext parent("a.cpp", 1);
    ASSERT_EQ(parent.Get(CodeContext::sPROCESS_ID), std::to_string(getpid()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child answers through its exit status, since a failed expectation recorded in its
        // copy of the test program would not reach the parent. It leaves by _exit, which skips
        // exit handlers and static destructors inherited from the parent.
        const CodeContext own("a.cpp", 2);
        const bool right = own.Get(CodeContext::sPROCESS_ID) == std::to_string(getpid()) &&
                           own.Get(CodeContext::sTHREAD_ID) == std::to_string(gettid());
        ::_exit(right ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so this is asserted first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(CodeContext("a.cpp", 3).Get(CodeContext::sPROCESS_ID), std::to_string(getpid()));
}

TEST(SystemFacts, ProcessFolderOfAnUnknownExecutableIsTheCurrentDirectoryInWindowsForm)
{
    const struct {
        const char* executable;
        const char* folder;
    } cases[] = {
        {"", ".\\"},
        {"/usr/bin/tool", "/usr/bin/"},
        {"/tool", "/"},
    };
    for (const auto& c : cases) {
        // Everything up to and including the last slash is kept: "/usr/bin/tool" gives "/usr/bin/"
        // and "/tool" gives "/". Only the empty path gives a backslash form.
        EXPECT_EQ(ProcessFolderOf(c.executable), c.folder) << c.executable;
    }
}
