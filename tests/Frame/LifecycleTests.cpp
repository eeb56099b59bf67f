// LifecycleTests.cpp - start-up, shut-down, unload and exit, watched from child processes.
#include "Frame/Globals.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/System.h"
#include "TestSupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using TestSupport::ChildResult;

namespace {

// Runs a probe program with standard error merged into standard output, as a terminal shows them.
ChildResult RunProbe(std::vector<std::string> argv)
{
    // With both streams in one text, a test can check the order of library warnings and probe
    // output, not just their presence.
    return TestSupport::ChildProcess(std::move(argv)).ErrorIntoOutput().Run();
}

// Each mode gets a fresh process, since start-up, exit and unload cannot be undone and repeated
// inside the test program.
ChildResult Probe(const char* mode) { return RunProbe({LIFECYCLE_PROBE, mode}); }

// Counts matches that do not overlap: "aa" is found twice in "aaaa". `part` must not be empty,
// because the search would then never move on.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

const std::string kStartupLine = "Error handling started up via initial throw...\n";
const std::string kUnloadWarning =
    "[debug] Calling Qor::Core::Shutdown from QorCore.dll unload.  This may result in false memory leak "
    "reporting.  To avoid this call Qor::Core::Shutdown when the application is exiting but not from an "
    "::atexit() handler (e.g. fromExitInstance)\n";

// The probe's line for a global that the registry destroyed.
template <class T> std::string Destroyed(const std::string& name)
{
    // The key is taken from Global<T> and not written out, so the expected line follows whatever
    // form the registry gives its keys.
    return "destroyed " + Qor::Core::Global<T>::Key(name) + "\n";
}

// Besides the destruction itself, this line shows the order: the log manager still has to exist
// when singletons are destroyed.
const std::string kSingletonLine = "singleton destroyed, log manager present\n";

// The order is the reverse of registration. LogManager is not included because it goes earlier,
// together with the singletons, and each test places its line where it belongs.
std::string UnloadedGlobals()
{
    using namespace Qor::Core;
    return Destroyed<AlertManager>("AlertManager") + Destroyed<CurrentErrors>("CurrentErrors") +
           Destroyed<System>("System");
}

} // namespace

TEST(Lifecycle, InitializeTwicePrintsStartupLineOnceAndCountsBoth)
{
    // The second initialize call is counted but prints nothing. Looking for "[debug]" also covers
    // the unload warning, which starts with it.
    const ChildResult run = Probe("init-twice");
    EXPECT_TRUE(run.Exited(0)) << run;
    EXPECT_EQ(Count(run.out, kStartupLine), 1u);
    EXPECT_NE(run.out.find("adapter count raised by 2\n"), std::string::npos);
    EXPECT_EQ(Count(run.out, "[debug]"), 0u);
}

TEST(Lifecycle, MissingShutdownWarnsOnceAtUnload)
{
    const ChildResult run = Probe("no-shutdown");
    EXPECT_TRUE(run.Exited(0)) << run;
    EXPECT_EQ(Count(run.out, kUnloadWarning), 1u);
    // If "main done" were absent, find would give npos, the largest value, and the comparison
    // would fail as it should.
    EXPECT_LT(run.out.find("main done\n"), run.out.find(kUnloadWarning));
}

TEST(Lifecycle, SecondShutdownDoesNothingAndUnloadDoesNotWarn)
{
    const ChildResult run = Probe("shutdown-twice");
    EXPECT_TRUE(run.Exited(0)) << run;
    EXPECT_EQ(Count(run.out, "[debug]"), 0u);
    // Comparing the whole output also rules out a second start-up line or any message from the
    // second shutdown.
    EXPECT_EQ(run.out, kStartupLine + "main done\n");
}

TEST(Lifecycle, FatalExitStatusIs255)
{
    const ChildResult run = Probe("exit");
    EXPECT_TRUE(run.Exited(255)) << run;
    // The line is missing because control does not come back to the probe's main after the exit.
    EXPECT_EQ(run.out.find("main done"), std::string::npos);
}

TEST(Lifecycle, ExitReenteredDuringExitEndsAtOnce)
{
    const ChildResult run = Probe("exit-reentered");
    EXPECT_TRUE(run.Exited(7)) << run;
}

TEST(Lifecycle, DlcloseRunsTheUnloadHandler)
{
    const ChildResult run = RunProbe({DLOPEN_PROBE, "load-and-unload", QORCORE_LIBRARY});
    EXPECT_TRUE(run.Exited(0)) << run;
    // The warning stands between "closing" and "closed", so the handler ran inside dlclose and not
    // later at process exit.
    EXPECT_EQ(run.out, kStartupLine + "closing\n" + kUnloadWarning + "closed\n");
}

TEST(Lifecycle, UnloadAfterShutdownDestroysAlertManagerThenCurrentErrorsThenSystem)
{
    const ChildResult run = Probe("unload-after-shutdown");
    EXPECT_TRUE(run.Exited(0)) << run;
    // Shutdown has already destroyed the singletons and then LogManager, so their lines come
    // before "main done". The other three globals wait for the unload, and no warning is printed.
    EXPECT_EQ(run.out, kStartupLine + kSingletonLine + Destroyed<Qor::Core::LogManager>("LogManager") +
                              "main done\n" + UnloadedGlobals());
}

TEST(Lifecycle, UnloadWithoutShutdownDestroysSingletonsLogManagerAndTheRestAfterTheWarning)
{
    const ChildResult run = Probe("unload-without-shutdown");
    EXPECT_TRUE(run.Exited(0)) << run;
    // The same destruction order as after a shutdown, but all of it moves behind "main done" and
    // the warning, because the unload has to do the whole work.
    EXPECT_EQ(run.out, kStartupLine + "main done\n" + kUnloadWarning + kSingletonLine +
                              Destroyed<Qor::Core::LogManager>("LogManager") + UnloadedGlobals());
}

TEST(Lifecycle, CancellingTheExitingThreadWaitsUntilUnloadIsDone)
{
    const ChildResult run = Probe("cancel-during-unload");
    EXPECT_TRUE(run.Exited(0)) << run;
    // Had the cancellation taken effect while the singleton was blocking, the lines after it would
    // be missing. The full list and status 0 show that the unload ran to its end first.
    EXPECT_EQ(run.out, kStartupLine + kUnloadWarning + "blocking singleton destroyed\n" +
                              Destroyed<Qor::Core::LogManager>("LogManager") + UnloadedGlobals());
}

TEST(Lifecycle, ExitingFlagIsSetOnlyByExit)
{
    struct Case {
        const char* mode;
        int status;
        const char* output;
    };
    // The two modes differ in how main is left: through exit the flag is already 1 when exit
    // handlers run, while after a plain return it is still 0 there.
    const Case cases[] = {
        {"exit-flag", 3, "exiting in main: 0\nexiting in exit handler: 1\n"},
        {"return-flag", 0, "exiting in main: 0\nmain done\nexiting in exit handler: 0\n"},
    };
    for (const Case& c : cases) {
        const ChildResult run = Probe(c.mode);
        EXPECT_TRUE(run.Exited(c.status)) << c.mode << ": " << run;
        // Neither mode shuts the library down, so the unload warning follows, and it comes after
        // the exit handler's line.
        EXPECT_EQ(run.out, c.output + kUnloadWarning) << c.mode;
    }
}

TEST(Lifecycle, NeitherExitingNorUnloadingWhileRunning)
{
    EXPECT_FALSE(Qor::Core::IsExiting());
    EXPECT_FALSE(Qor::Core::IsUnloading());
}
