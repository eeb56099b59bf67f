// FilterTests.cpp - the unhandled-exception filter, entered in probes that it ends.
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"
#include "TestSupport/Texts.h"

#include <gtest/gtest.h>

using TestSupport::Contains;

namespace {

TestSupport::ChildResult RunFilter(const std::string& folder, const std::vector<std::string>& arguments)
{
    // The probe works in a temporary directory, so files that it writes under relative names do
    // not end up in the folder of the test run.
    const TestSupport::TemporaryDirectory directory;
    // The folder chooses the provider that the probe finds beside itself, and the first argument
    // chooses what it does.
    std::vector<std::string> argv = {std::string(DEBUGHELP_PROBES) + "/" + folder + "/debughelp_probe", "filter"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return TestSupport::ChildProcess(argv).WorkingDirectory(directory.Path().string()).ErrorIntoOutput().Run();
}

// The text that stands for a filter that came back to its caller. Each test expects it to be
// absent, which together with the exit status shows that the filter ended the process.
const char* const kNotReturned = "filter returned";

TEST(UnhandledExceptionFilter, WithoutProviderWarnsAndEndsTheProcess)
{
    const TestSupport::ChildResult result = RunFilter("none", {});
    EXPECT_TRUE(result.Exited(255)) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Qor.Core.QorUnhandledExceptionFilter] No dbghelp.dll available to generate "
                                     "CrashMiniDump.dmp\n"))
        << result;
    EXPECT_TRUE(Contains(result.out, "Fatal unhandled error")) << result;
    EXPECT_FALSE(Contains(result.out, kNotReturned)) << result;
}

TEST(UnhandledExceptionFilter, ProviderWritesTheDumpWithoutWarnings)
{
    const TestSupport::ChildResult result = RunFilter("provider", {});
    EXPECT_TRUE(result.Exited(255)) << result;
    // A provider that loads and writes its dump leaves no warning of its own and no complaint that
    // it is unavailable.
    EXPECT_FALSE(Contains(result.out, "warning: [Microsoft.DebugHelp]")) << result;
    EXPECT_FALSE(Contains(result.out, "No dbghelp.dll available")) << result;
    EXPECT_FALSE(Contains(result.out, kNotReturned)) << result;
}

TEST(UnhandledExceptionFilter, EntryBeyondTheLimitIsHalted)
{
    // With the argument 0 the very first entry is already beyond the limit, which is why the
    // warning speaks of 1 time.
    const TestSupport::ChildResult result = RunFilter("provider", {"0"});
    EXPECT_TRUE(result.Exited(255)) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Qor.Core.QorUnhandledExceptionFilter] Potential infinite error recursion was "
                                     "halted in QorUnhandledExceptionFilter after it was reentered 1 times\n"))
        << result;
    // The entry is halted before a dump is tried, so the dump function is not mentioned.
    EXPECT_FALSE(Contains(result.out, "MiniDumpWriteDump")) << result;
    EXPECT_FALSE(Contains(result.out, kNotReturned)) << result;
}

} // namespace
