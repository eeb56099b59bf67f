// TestMainTests.cpp - the working directory of test processes and of their death-test children.
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Checks that a test process works in a temporary directory of its own, that its death-test child
// works in the same one, and that a passing run removes it. The second test starts this same
// executable again with only the death test selected and an empty TMPDIR folder, then looks for
// leftovers there. EscapedForRegex puts a backslash before each special character, so a path such
// as "a.b" becomes "a\.b" and matches only itself.
std::string EscapedForRegex(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (std::string(".[]{}()\\*+?^$|").find(c) != std::string::npos) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// Names the leftovers in the failure message, each followed by a space.
std::string Entries(const fs::path& directory)
{
    std::string names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names += entry.path().filename().string() + " ";
    }
    return names;
}

} // namespace

TEST(TestMainDeathTest, ChildWorksInTheDirectoryOfItsParent)
{
    const std::string parent = fs::current_path().string();
    EXPECT_EQ(0u, fs::path(parent).filename().string().find("qorcore-test-"));
    // The child reports on standard error because EXPECT_EXIT matches its pattern against that
    // stream; std::_Exit then skips exit handlers and static destructors.
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "working in [%s]", fs::current_path().c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "working in \\[" + EscapedForRegex(parent) + "\\]");
}

TEST(TestMain, PassingRunWithDeathTestsLeavesNoDirectoryBehind)
{
    const TestSupport::TemporaryDirectory base;
    // The filter leaves out the present test, so the new process does not start itself again.
    const TestSupport::ChildResult run =
        TestSupport::ChildProcess({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=TestMainDeathTest.*"})
            .Environment("TMPDIR", base.Path().string())
            .Run();
    ASSERT_TRUE(run.Exited(0)) << run;
    EXPECT_TRUE(fs::is_empty(base.Path())) << Entries(base.Path());
}
