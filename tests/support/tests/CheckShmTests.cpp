// CheckShmTests.cpp - scripts/check-shm over probe runs: an object of the run's temporary folders
// fails the run and is removed; a clean run, and objects of other folders, pass; a failed command
// keeps its status and its temporary folders.
#include "Platform/NamedMutex.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"
#include "TestSupport/Texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::ChildProcess;
using TestSupport::ChildResult;
using TestSupport::Contains;
namespace fs = std::filesystem;

namespace {

// Runs the check over the probe with the arguments, the check's own TMPDIR made in `base`.
ChildResult CheckShm(const fs::path& base, const std::vector<std::string>& probeArguments)
{
    std::vector<std::string> argv = {"bash", CHECK_SHM, SUPPORT_PROBE};
    argv.insert(argv.end(), probeArguments.begin(), probeArguments.end());
    return ChildProcess(argv).Environment("TMPDIR", base.string()).Run();
}

// The objects that the check lists as left, one on each line indented by two blanks.
std::vector<std::string> ListedObjects(const std::string& err)
{
    std::vector<std::string> names;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 2, "  ") == 0) {
            names.push_back(line.substr(2));
        }
    }
    return names;
}

bool ObjectExists(const std::string& name) { return fs::exists("/dev/shm/" + name); }

} // namespace

TEST(CheckShm, ObjectOfTheRunsTemporaryFolderFailsTheRunAndIsRemoved)
{
    const TestSupport::TemporaryDirectory base;
    const ChildResult result = CheckShm(base.Path(), {"mutex-in-tmpdir", "qorcore-test-x/DefaultLog.entries"});
    EXPECT_TRUE(result.Exited(1)) << result;
    EXPECT_TRUE(Contains(result.err, "check-shm: the run left these objects of its temporary folders in /dev/shm:\n"))
        << result;
    const std::vector<std::string> listed = ListedObjects(result.err);
    ASSERT_EQ(1u, listed.size()) << result;
    EXPECT_EQ(0u, listed[0].find("QorCore.%2F")) << listed[0];
    EXPECT_TRUE(Contains(listed[0], "%2Fqorcore-shm-check.")) << listed[0];
    EXPECT_TRUE(Contains(listed[0], "%2Fqorcore-test-x%2FDefaultLog.entries")) << listed[0];
    EXPECT_FALSE(ObjectExists(listed[0]));
}

TEST(CheckShm, RunThatLeavesNothingPasses)
{
    const TestSupport::TemporaryDirectory base;
    const ChildResult result = CheckShm(base.Path(), {"exit", "0"});
    EXPECT_TRUE(result.Exited(0)) << result;
    EXPECT_EQ("check-shm: the run left no object of its temporary folders in /dev/shm\n", result.out);
    EXPECT_TRUE(fs::is_empty(base.Path()));
}

TEST(CheckShm, ObjectOfAnotherFolderIsNeitherCountedNorRemoved)
{
    const TestSupport::TemporaryDirectory elsewhere;
    const std::string name = (elsewhere / "DefaultLog.entries").string();
    const ChildResult result = CheckShm(elsewhere.Path(), {"named-mutex", name});
    EXPECT_TRUE(result.Exited(0)) << result;
    EXPECT_TRUE(ObjectExists(Qor::Platform::NamedMutex::SharedMemoryName(name).substr(1)));
    Qor::Platform::NamedMutex::Remove(name);
}

TEST(CheckShm, FailedCommandKeepsItsStatusAndItsTemporaryFolders)
{
    const TestSupport::TemporaryDirectory base;
    const ChildResult result = CheckShm(base.Path(), {"exit", "3"});
    EXPECT_TRUE(result.Exited(3)) << result;
    const std::vector<fs::path> kept(fs::directory_iterator(base.Path()), fs::directory_iterator{});
    ASSERT_EQ(1u, kept.size()) << result;
    EXPECT_TRUE(Contains(result.err, "check-shm: the command failed; its temporary folders are kept in " +
                                         fs::canonical(kept[0]).string() + "\n"))
        << result;
}
