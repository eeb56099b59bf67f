// LifecycleTests.cpp - start-up, shut-down, unload and exit, watched from child processes.
#include "Frame/Globals.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/System.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    std::string output;
    int status;
};

Outcome RunProbe(const std::string& command)
{
    Outcome outcome{"", -1};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        outcome.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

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

std::string Probe(const char* mode) { return std::string(LIFECYCLE_PROBE) + " " + mode; }

// The probe's line for a global that the registry destroyed.
template <class T> std::string Destroyed(const std::string& name)
{
    return "destroyed " + Qor::Core::Global<T>::Key(name) + "\n";
}

const std::string kSingletonLine = "singleton destroyed, log manager present\n";

std::string UnloadedGlobals()
{
    using namespace Qor::Core;
    return Destroyed<AlertManager>("AlertManager") + Destroyed<CurrentErrors>("CurrentErrors") +
           Destroyed<System>("System");
}

} // namespace

TEST(Lifecycle, InitializeTwicePrintsStartupLineOnceAndCountsBoth)
{
    const Outcome run = RunProbe(Probe("init-twice"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Count(run.output, kStartupLine), 1u);
    EXPECT_NE(run.output.find("adapter count raised by 2\n"), std::string::npos);
    EXPECT_EQ(Count(run.output, "[debug]"), 0u);
}

TEST(Lifecycle, MissingShutdownWarnsOnceAtUnload)
{
    const Outcome run = RunProbe(Probe("no-shutdown"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Count(run.output, kUnloadWarning), 1u);
    EXPECT_LT(run.output.find("main done\n"), run.output.find(kUnloadWarning));
}

TEST(Lifecycle, SecondShutdownDoesNothingAndUnloadDoesNotWarn)
{
    const Outcome run = RunProbe(Probe("shutdown-twice"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Count(run.output, "[debug]"), 0u);
    EXPECT_EQ(run.output, kStartupLine + "main done\n");
}

TEST(Lifecycle, FatalExitStatusIs255)
{
    const Outcome run = RunProbe(Probe("exit"));
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output.find("main done"), std::string::npos);
}

TEST(Lifecycle, ExitReenteredDuringExitEndsAtOnce)
{
    const Outcome run = RunProbe(Probe("exit-reentered"));
    EXPECT_EQ(run.status, 7);
}

TEST(Lifecycle, DlcloseRunsTheUnloadHandler)
{
    const Outcome run = RunProbe(std::string(DLOPEN_PROBE) + " " + QORCORE_LIBRARY);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, kStartupLine + "closing\n" + kUnloadWarning + "closed\n");
}

TEST(Lifecycle, UnloadAfterShutdownDestroysAlertManagerThenCurrentErrorsThenSystem)
{
    const Outcome run = RunProbe(Probe("unload-after-shutdown"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kStartupLine + kSingletonLine + Destroyed<Qor::Core::LogManager>("LogManager") +
                              "main done\n" + UnloadedGlobals());
}

TEST(Lifecycle, UnloadWithoutShutdownDestroysSingletonsLogManagerAndTheRestAfterTheWarning)
{
    const Outcome run = RunProbe(Probe("unload-without-shutdown"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kStartupLine + "main done\n" + kUnloadWarning + kSingletonLine +
                              Destroyed<Qor::Core::LogManager>("LogManager") + UnloadedGlobals());
}

TEST(Lifecycle, CancellingTheExitingThreadWaitsUntilUnloadIsDone)
{
    const Outcome run = RunProbe(Probe("cancel-during-unload"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, kStartupLine + kUnloadWarning + "blocking singleton destroyed\n" +
                              Destroyed<Qor::Core::LogManager>("LogManager") + UnloadedGlobals());
}

TEST(Lifecycle, ExitingFlagIsSetOnlyByExit)
{
    struct Case {
        const char* mode;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {"exit-flag", 3, "exiting in main: 0\nexiting in exit handler: 1\n"},
        {"return-flag", 0, "exiting in main: 0\nmain done\nexiting in exit handler: 0\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunProbe(Probe(c.mode));
        EXPECT_EQ(run.status, c.status) << c.mode;
        EXPECT_EQ(run.output, c.output + kUnloadWarning) << c.mode;
    }
}

TEST(Lifecycle, NeitherExitingNorUnloadingWhileRunning)
{
    EXPECT_FALSE(Qor::Core::IsExiting());
    EXPECT_FALSE(Qor::Core::IsUnloading());
}
