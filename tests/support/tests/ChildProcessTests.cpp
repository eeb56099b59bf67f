// ChildProcessTests.cpp - child processes: arguments, streams, environment, directory, ends and time-outs.
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <thread>

using TestSupport::ChildProcess;
using TestSupport::ChildResult;
namespace fs = std::filesystem;

namespace {

// Checks ChildProcess from the outside: most tests start the support probe in a chosen mode
// through Probe, then compare the ChildResult with what that mode is known to do. The tests cover
// how a child is set up (arguments, environment, directory, signals, input) and how its end is
// told apart: exit code, signal, time-out or failure to start. UnusualSignalState alters the
// parent's signal handling for one test and restores it afterwards.
ChildProcess Probe(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), SUPPORT_PROBE);
    return ChildProcess(std::move(arguments));
}

// Ignores SIGPIPE and blocks SIGUSR1 on the calling thread while it lives.
class UnusualSignalState {
public:
    UnusualSignalState()
    {
        // An ignored signal stays ignored across fork and exec, and so does a blocked one, which
        // is why the parent's state could reach a child.
        m_previousPipe = std::signal(SIGPIPE, SIG_IGN);
        sigset_t user;
        sigemptyset(&user);
        sigaddset(&user, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &user, &m_previousMask);
    }
    ~UnusualSignalState()
    {
        // Puts the whole earlier mask back instead of unblocking SIGUSR1, which may have been
        // blocked before.
        pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
        std::signal(SIGPIPE, m_previousPipe);
    }

private:
    void (*m_previousPipe)(int);
    sigset_t m_previousMask;
};

} // namespace

TEST(ChildProcess, ArgumentsArePassedAsGivenWithoutAShell)
{
    // A shell would change nearly all of these: split at the blank and the semicolon, expand $HOME
    // and the star, strip the quotes. The last one checks that an empty argument is not dropped.
    const ChildResult run = Probe({"echo", "two words", "$HOME", "'q'", "a;b", "*", ""}).Run();
    ASSERT_TRUE(run.Exited(0)) << run;
    EXPECT_EQ("[two words]\n[$HOME]\n['q']\n[a;b]\n[*]\n[]\n", run.out);
    EXPECT_EQ("", run.err);
}

TEST(ChildProcess, ProgramWithoutASlashIsFoundOnThePath)
{
    // The shell is here only as a program known to be on the PATH; its status 4 shows that it
    // really ran the command.
    const ChildResult run = ChildProcess({"sh", "-c", "echo found; exit 4"}).Run();
    EXPECT_TRUE(run.Exited(4)) << run;
    EXPECT_EQ("found\n", run.out);
}

TEST(ChildProcess, StandardOutputAndErrorAreKeptApartOrMergedInOrder)
{
    const ChildResult apart = Probe({"streams"}).Run();
    ASSERT_TRUE(apart.Exited(0)) << apart;
    EXPECT_EQ("13", apart.out);
    EXPECT_EQ("2", apart.err);

    // The digits are written in the order 1, 2, 3 with the 2 going to standard error, so "123"
    // appears only if both streams share one channel.
    const ChildResult merged = Probe({"streams"}).ErrorIntoOutput().Run();
    ASSERT_TRUE(merged.Exited(0)) << merged;
    EXPECT_EQ("123", merged.out);
    EXPECT_EQ("", merged.err);
}

TEST(ChildProcess, ExitCodeIsReported)
{
    // 255 is the largest status a child can hand back through exit, which keeps only the low eight
    // bits.
    for (const int code : {0, 1, 3, 255}) {
        const ChildResult run = Probe({"exit", std::to_string(code)}).Run();
        EXPECT_TRUE(run.Exited(code)) << run;
        EXPECT_EQ(code, run.exitCode);
        EXPECT_EQ(0, run.signal);
        EXPECT_EQ("exit code " + std::to_string(code), run.Describe());
    }
}

TEST(ChildProcess, ChildKilledByASignalReadsAsThatSignal)
{
    for (const int number : {SIGABRT, SIGTERM, SIGKILL, SIGUSR1, SIGPIPE}) {
        const ChildResult run = Probe({"signal", std::to_string(number)}).Run();
        EXPECT_TRUE(run.KilledBy(number)) << run;
        EXPECT_EQ(number, run.signal);
        // An exit code of -1 marks a child that did not exit by itself, so it cannot be mistaken
        // for status 0.
        EXPECT_EQ(-1, run.exitCode);
        EXPECT_FALSE(run.Exited(0));
        EXPECT_FALSE(run.timedOut);
        // Position 0 means the description starts with this text, such as "signal 9 (" for
        // SIGKILL; the wording in the parentheses is left open.
        EXPECT_EQ(0u, run.Describe().find("signal " + std::to_string(number) + " (")) << run.Describe();
        // The probe's standard output is unbuffered, so nothing written before the signal is lost.
        EXPECT_EQ("before the signal", run.out);
    }
}

TEST(ChildProcess, ChildStartsWithDefaultSignalHandlingWhateverTheParentDoes)
{
    // Must be in place before the children start. If they inherited it, SIGPIPE would be ignored
    // and SIGUSR1 would stay pending, and neither would kill the probe.
    const UnusualSignalState unusual;
    for (const int number : {SIGPIPE, SIGUSR1}) {
        const ChildResult run = Probe({"signal", std::to_string(number)}).Run();
        EXPECT_TRUE(run.KilledBy(number)) << run;
    }
}

TEST(ChildProcess, EnvironmentIsInheritedWithVariablesAddedOrReplaced)
{
    const char* path = std::getenv("PATH");
    ASSERT_NE(nullptr, path);
    // The first element is the probe's mode, the rest are the variables it prints. The last one is
    // set in neither run, so it has to read "unset" both times.
    const std::vector<std::string> names = {"env", "PATH", "QORCORE_SUPPORT_ADDED", "QORCORE_SUPPORT_EMPTY",
                                            "QORCORE_SUPPORT_NEVER_SET"};
    const ChildResult inherited = Probe(names).Run();
    ASSERT_TRUE(inherited.Exited(0)) << inherited;
    EXPECT_EQ(std::string("PATH=") + path +
                  "\nQORCORE_SUPPORT_ADDED unset\nQORCORE_SUPPORT_EMPTY unset\nQORCORE_SUPPORT_NEVER_SET unset\n",
              inherited.out);

    // The values cover a replaced variable, one that itself contains "=" and a blank, and an empty
    // one, which must show as set rather than unset.
    const ChildResult changed = Probe(names)
                                    .Environment("PATH", "/nowhere")
                                    .Environment("QORCORE_SUPPORT_ADDED", "a=b c")
                                    .Environment("QORCORE_SUPPORT_EMPTY", "")
                                    .Run();
    ASSERT_TRUE(changed.Exited(0)) << changed;
    EXPECT_EQ("PATH=/nowhere\nQORCORE_SUPPORT_ADDED=a=b c\nQORCORE_SUPPORT_EMPTY=\nQORCORE_SUPPORT_NEVER_SET unset\n",
              changed.out);
    EXPECT_EQ(path, std::string(std::getenv("PATH")));
}

TEST(ChildProcess, ChildStartsInTheGivenWorkingDirectory)
{
    const TestSupport::TemporaryDirectory directory;
    const ChildResult there = Probe({"cwd"}).WorkingDirectory(directory.Path().string()).Run();
    ASSERT_TRUE(there.Exited(0)) << there;
    // Both sides are made canonical because the temporary folder's path may lead through a
    // symbolic link, while a process sees its resolved directory.
    EXPECT_EQ(fs::canonical(directory.Path()), fs::canonical(there.out));

    const ChildResult here = Probe({"cwd"}).Run();
    ASSERT_TRUE(here.Exited(0)) << here;
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(here.out));

    const ChildResult missing = Probe({"cwd"}).WorkingDirectory((directory / "missing").string()).Run();
    EXPECT_FALSE(missing.Exited(0));
    // A directory that cannot be entered counts as a failure to start, so the reason stands in
    // startError.
    EXPECT_NE(std::string::npos, missing.startError.find("No such file or directory")) << missing;
}

TEST(ChildProcess, InputIsFedWhileOutputIsCollected)
{
    // More than the pipes hold in either direction, so feeding and collecting must interleave.
    std::string text;
    // The text is a run of increasing numbers, "0\n1 2 3" and so on, so a lost, repeated or
    // swapped block would show in the comparison.
    for (int i = 0; text.size() < 4 * 1024 * 1024; ++i) {
        text += std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
    }
    const ChildResult copied = Probe({"copy-input"}).Input(text).Run();
    ASSERT_TRUE(copied.Exited(0)) << copied.Describe();
    EXPECT_EQ(text.size(), copied.out.size());
    // Compared as a plain condition, since EXPECT_EQ would print both texts of 4 MiB on a
    // mismatch.
    EXPECT_TRUE(copied.out == text);

    // Without Input the child must meet the end of its input at once; otherwise this copy would
    // wait for data that never comes.
    const ChildResult none = Probe({"copy-input"}).Run();
    EXPECT_TRUE(none.Exited(0)) << none;
    EXPECT_EQ("", none.out);
}

TEST(ChildProcess, ChildThatNeverReadsItsInputLeavesTheParentUnharmed)
{
    // 8 MiB is far more than a pipe holds by default, so the child is gone before all is written.
    // Writing on then raises SIGPIPE, which by default would kill the test process, and the
    // child's status must still be reported.
    const ChildResult run = Probe({"exit", "5"}).Input(std::string(8 * 1024 * 1024, 'x')).Run();
    EXPECT_TRUE(run.Exited(5)) << run;
}

TEST(ChildProcess, HangingChildIsKilledAtTheTimeOutAndReportedSo)
{
    // The limit also has to leave the probe time to write "hanging", which is expected in the
    // output although the child is killed.
    const ChildResult run = Probe({"hang"}).TimeOut(std::chrono::seconds(5)).Run();
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(SIGKILL, run.signal);
    // KilledBy is false despite the SIGKILL above, so a time-out cannot pass for a child that died
    // of the expected signal.
    EXPECT_FALSE(run.KilledBy(SIGKILL));
    EXPECT_FALSE(run.Exited(0));
    EXPECT_EQ("killed at the time-out of 5000 ms", run.Describe());
    EXPECT_EQ("hanging", run.out);

    // Its output ended long before the time-out, yet the child is still waited for, and killed.
    const ChildResult quiet = Probe({"close-streams-and-hang"}).TimeOut(std::chrono::milliseconds(300)).Run();
    EXPECT_TRUE(quiet.timedOut);
    EXPECT_EQ(SIGKILL, quiet.signal);
}

TEST(ChildProcess, MissingProgramIsReportedAsNotStarted)
{
    const ChildResult run = ChildProcess({"/nonexistent/qorcore-probe"}).Run();
    EXPECT_FALSE(run.Exited(0));
    // Neither an exit code nor a signal exists for a program that never ran: -1 and 0 stand for
    // "none".
    EXPECT_EQ(-1, run.exitCode);
    EXPECT_EQ(0, run.signal);
    EXPECT_EQ("not started: /nonexistent/qorcore-probe: No such file or directory", run.Describe());
    // An empty argument list is reported in the same way instead of being run.
    EXPECT_EQ("not started: no program given", ChildProcess({}).Run().Describe());
}

TEST(ChildProcess, RunsFromSeveralThreadsKeepTheirOwnOutput)
{
    // Sized in advance so that each thread assigns only its own element and the vector never
    // reallocates; no lock is needed.
    std::vector<ChildResult> results(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // The index is captured by value, because the loop changes it while the thread runs.
        threads.emplace_back([&results, i] { results[i] = Probe({"echo", std::to_string(i)}).Run(); });
    }
    for (std::thread& thread : threads) {
        // The results may be read only after the joins, which make each thread's assignment
        // visible here.
        thread.join();
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_TRUE(results[i].Exited(0)) << results[i];
        EXPECT_EQ("[" + std::to_string(i) + "]\n", results[i].out);
    }
}
