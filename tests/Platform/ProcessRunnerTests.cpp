// Tests of the process runner: the Windows command-line rules, where programs are looked for, and
// what the wait returns.
#include "Infrastructure/QorCore/System.h"
#include "Platform/NamedMutex.h"
#include "Platform/ProcessInfo.h"
#include "Platform/ProcessRunner.h"
#include "TestSupport/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Qor::Platform::ResolveProgram;
using Qor::Platform::RunCommandLine;
using Qor::Platform::SplitCommandLine;
using ::testing::ElementsAreArray;

namespace fs = std::filesystem;

namespace {

// The probe by its bare name, found beside this test program.
std::string ProbeName() { return fs::path(PROCESS_RUNNER_PROBE).filename().string(); }

// An executable shell script at `path` that creates `marker` when it runs.
void PlantProgram(const fs::path& path, const fs::path& marker)
{
    std::ofstream(path) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    fs::permissions(path, fs::perms::owner_all);
}

// A folder with two program directories: the running program's own and one on the PATH.
struct ProgramFolders {
    ProgramFolders()
    {
        fs::create_directories(own);
        fs::create_directories(onPath);
    }

    const TestSupport::TemporaryDirectory folder;
    const fs::path own = folder.Path() / "own";
    const fs::path onPath = folder.Path() / "onpath";
    const fs::path marker = folder.Path() / "ran";
};

} // namespace

TEST(SplitCommandLine, FollowsTheWindowsRules)
{
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  a   b  ", {"a", "b"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(a"b c"d e)", {"ab cd", "e"}},
        {R"("" x)", {"", "x"}},
        {R"(a\b c\\d)", {R"(a\b)", R"(c\\d)"}},
        {R"(a\\"b c")", {R"(a\b c)"}},
        {R"(a\"b c)", {R"(a"b)", "c"}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"(a\\\\"b c" d)", {R"(a\\b c)", "d"}},
        {R"("a\\" b)", {R"(a\)", "b"}},
        {R"(UnitTestProcess.exe -t ProcessMutex -p1 Test/Backslash)", {"UnitTestProcess.exe", "-t", "ProcessMutex", "-p1", "Test/Backslash"}},
        {R"(x trailing\)", {"x", R"(trailing\)"}},
        {R"("open quote)", {"open quote"}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(SplitCommandLine(c.line), ElementsAreArray(c.arguments)) << c.line;
    }
}

TEST(ResolveProgram, LooksInTheProgramsDirectoryFirstThenTheAbsolutePathEntriesOnly)
{
    const ProgramFolders f;
    PlantProgram(f.own / "tool", f.marker);
    PlantProgram(f.onPath / "tool", f.marker);
    PlantProgram(f.onPath / "other", f.marker);
    EXPECT_EQ(ResolveProgram("tool", f.own.string(), f.onPath.string()), (f.own / "tool").string());
    EXPECT_EQ(ResolveProgram("other", f.own.string(), "/nonexistent:" + f.onPath.string()), (f.onPath / "other").string());
    EXPECT_EQ(ResolveProgram("missing", f.own.string(), f.onPath.string()), "");
}

TEST(ResolveProgram, TriesTheNameAsGivenThenWithoutExe)
{
    const TestSupport::TemporaryDirectory folder;
    PlantProgram(folder.Path() / "tool", folder.Path() / "ran");
    EXPECT_EQ(ResolveProgram("tool.exe", folder.Path().string(), ""), (folder.Path() / "tool").string());
    PlantProgram(folder.Path() / "tool.exe", folder.Path() / "ran");
    EXPECT_EQ(ResolveProgram("tool.exe", folder.Path().string(), ""), (folder.Path() / "tool.exe").string());
    EXPECT_EQ(ResolveProgram((folder.Path() / "tool").string(), "", ""), (folder.Path() / "tool").string());
}

TEST(ResolveProgram, FindsTheNameWithoutExeInTheProgramsDirectoryBeforeTheNameOnThePath)
{
    const ProgramFolders f;
    PlantProgram(f.own / "tool", f.marker);
    PlantProgram(f.onPath / "tool.exe", f.marker);
    EXPECT_EQ(ResolveProgram("tool.exe", f.own.string(), f.onPath.string()), (f.own / "tool").string());
}

TEST(ResolveProgram, NeverLooksInTheCurrentDirectory)
{
    // The test main gives each test process a working directory of its own.
    fs::create_directories("relative");
    PlantProgram("planted", "ran");
    PlantProgram("relative/planted", "ran");
    for (const char* searchPath : {"", ":", ".", "relative", ".:relative:", "./"}) {
        EXPECT_EQ(ResolveProgram("planted", "", searchPath), "") << '"' << searchPath << '"';
    }
    EXPECT_EQ(ResolveProgram("planted", fs::current_path().string(), ""), (fs::current_path() / "planted").string());
}

TEST(RunCommandLine, NeverRunsAProgramPlantedInTheCurrentDirectory)
{
    PlantProgram("UnitTestProcess.exe", "ran");
    PlantProgram("UnitTestProcess", "ran");
    PlantProgram("PlantedOnly.exe", "ran");
    // The real UnitTestProcess may lie beside this program; the mutex it opens is removed again.
    const std::string name = "ProcessRunnerTest" + std::to_string(Qor::Platform::ProcessId());
    RunCommandLine("UnitTestProcess.exe -t ProcessMutex -p1 " + name);
    Qor::Platform::NamedMutex::Remove("Global\\" + name);
    EXPECT_EQ(RunCommandLine("PlantedOnly.exe"), -1);
    EXPECT_FALSE(fs::exists("ran"));
}

TEST(RunCommandLine, FindsTheProgramBesideTheRunningOneAfterTheProcessPathWasSetElsewhere)
{
    // The test main has set the process path to this test's working directory.
    std::string processPath;
    Qor::Core::System::Instance()->GetProcessPath(processPath);
    ASSERT_NE(fs::path(processPath).parent_path(), fs::path(PROCESS_RUNNER_PROBE).parent_path());
    EXPECT_EQ(RunCommandLine(ProbeName() + " exit 0"), 0);
    EXPECT_EQ(RunCommandLine(ProbeName() + ".exe exit 1"), 1);
    EXPECT_EQ(RunCommandLine("\"" + ProbeName() + "\" exit 7"), 7);
}

TEST(RunCommandLine, GivesMinusOneForAMissingProgramAndAChildEndedByASignal)
{
    EXPECT_EQ(RunCommandLine("qorcore-no-such-program-anywhere exit 0"), -1);
    EXPECT_EQ(RunCommandLine(""), -1);
    EXPECT_EQ(RunCommandLine(ProbeName() + " signal"), -1);
}
