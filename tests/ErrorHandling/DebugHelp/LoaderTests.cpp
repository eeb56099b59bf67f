// LoaderTests.cpp - where the provider is looked for, and how the loader fails, seen from probes
// that run in folders of their own (loading is tried once per process).
#include "ErrorHandling/DebugHelp/DebugHelpCandidates.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/ModuleVersionInfo.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using TestSupport::Contains;

namespace {

TEST(DebugHelpLoader, CandidatesFollowTheSearchOrder)
{
    // The program and library folders end in a slash and the program files folder does not, so the
    // expected paths add one after it.
    const std::string p = "/app/";
    const std::string pf = "/pf";
    const std::string l = "/lib/";
    const std::string own = p + "libQorDebugHelp.so";
    const std::string tools = pf + "/Debugging Tools for Windows/libQorDebugHelp.so";
    const std::string tools64 = pf + "/Debugging Tools for Windows 64-Bit/libQorDebugHelp.so";
    const std::string beside = l + "libQorDebugHelp.so";
    const std::string bare = "libQorDebugHelp.so";
    // The bare name is not in the set, yet each case expects it last: it is left to the system's
    // own search and not tested for existence.
    const std::set<std::string> all = {own, tools, tools64, beside};
    const struct {
        std::optional<std::string> programFiles;
        std::set<std::string> present;
        std::vector<std::string> expected;
    } cases[] = {
        {pf, all, {own, tools, tools64, beside, bare}},
        {std::nullopt, all, {own, beside, bare}},
        {pf, {}, {bare}},
        {pf, {tools64, beside}, {tools64, beside, bare}},
        {std::string("relative"), {"relative/Debugging Tools for Windows/libQorDebugHelp.so"}, {bare}},
    };
    for (const auto& c : cases) {
        // Existence is looked up in the row's set, so no file is needed for the test. In the last
        // row the file is present, but a relative program files folder is not used, which leaves
        // the bare name.
        const auto exists = [&c](const std::string& file) { return c.present.count(file) != 0; };
        EXPECT_EQ(c.expected, MSWindows::DebugHelpCandidates(p, c.programFiles, l, exists));
    }
}

TEST(DebugHelpLoader, ProviderBesideTheProgramIsLoaded)
{
    const auto debugHelp = MSWindows::DebugHelp::Instance();
    ASSERT_TRUE(debugHelp);
    // A second call gives the same instance and does not load again.
    EXPECT_EQ(debugHelp, MSWindows::DebugHelp::Instance());
}

int Occurrences(const std::string& text, const std::string& piece)
{
    int count = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

std::string ProbeIn(const std::string& folder) { return std::string(DEBUGHELP_PROBES) + "/" + folder + "/debughelp_probe"; }

TestSupport::ChildResult RunProbe(const std::string& folder, const std::string& mode)
{
    // Errors are joined to the output, so the tests can check where a warning stands among the
    // lines that the probe prints.
    return TestSupport::ChildProcess({ProbeIn(folder), mode}).ErrorIntoOutput().Run();
}

TEST(DebugHelpLoader, ProviderLoadLogsItsPathAndVersion)
{
    const TestSupport::ChildResult result = RunProbe("provider", "load");
    ASSERT_TRUE(result.Exited(0)) << result;
    // The log names the resolved path, so symbolic links in the folder of the probes are resolved
    // here as well.
    const std::string provider = std::filesystem::canonical(std::string(DEBUGHELP_PROBES) + "/provider/libQorDebugHelp.so");
    // The expected version is read from the provider file itself, so the test needs no change when
    // the version does.
    const auto version = Qor::Core::ModuleVersionInfo::Create(provider);
    ASSERT_TRUE(version);
    std::string productVersion;
    ASSERT_TRUE(version->Get(Qor::Core::ModuleVersionInfo::sPRODUCT_VERSION, productVersion));
    EXPECT_TRUE(Contains(result.out, "log [Microsoft.DebugHelp] 5 Loaded " + provider + " version " + productVersion + "\n"))
        << result;
    EXPECT_TRUE(Contains(result.out, "instance: present\ninstance: present\ncall stack: present\ncall stack: present\n")) << result;
    EXPECT_EQ(std::string::npos, result.out.find("warning:")) << result;
}

TEST(DebugHelpLoader, NoProviderGivesOneWarningAndNoInstance)
{
    // The probe asks for the instance twice and for a call stack twice. A single warning for all
    // four shows that a failed load is remembered and not tried again.
    const TestSupport::ChildResult result = RunProbe("none", "load");
    ASSERT_TRUE(result.Exited(0)) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Microsoft.DebugHelp] Failed to load dbghelp.dll, call stack and minidumps unavailable\n"))
        << result;
    EXPECT_TRUE(Contains(result.out, "instance: null\ninstance: null\ncall stack: null\ncall stack: null\n")) << result;
    EXPECT_EQ(1, Occurrences(result.out, "warning:")) << result;
}

TEST(DebugHelpLoader, ProviderWithoutSymSetOptionsIsNotUsed)
{
    const TestSupport::ChildResult result = RunProbe("nosymsetoptions", "load");
    ASSERT_TRUE(result.Exited(0)) << result;
    // Two counts are needed: the first proves that this warning was given once, the second that no
    // other came with it.
    EXPECT_EQ(1, Occurrences(result.out, "warning: [Microsoft.DebugHelp] Failed to find SymSetOptions in the loaded dbghelp.dll\n"))
        << result;
    EXPECT_EQ(1, Occurrences(result.out, "warning:")) << result;
    EXPECT_TRUE(Contains(result.out, "instance: null\ninstance: null\n")) << result;
}

TEST(DebugHelpLoader, FailedSymInitializeUnloadsTheProviderAtOnce)
{
    const TestSupport::ChildResult result = RunProbe("syminitfails", "load");
    ASSERT_TRUE(result.Exited(0)) << result;
    EXPECT_EQ(1, Occurrences(result.out, "warning: [Microsoft.DebugHelp] Failed to initialize symbols with SymInitialize, "
                                         "symbols unavailable\n"))
        << result;
    EXPECT_EQ(1, Occurrences(result.out, "warning:")) << result;
    // The mapping is reported before the first instance line, so the provider was unloaded during
    // the load and not at the end of the process.
    EXPECT_TRUE(Contains(result.out, "provider mapped: no\ninstance: null\ninstance: null\n")) << result;
}

TEST(DebugHelpLoader, ProviderWithoutStackWalkWarnsOnEveryCapture)
{
    const TestSupport::ChildResult result = RunProbe("nostackwalk", "load");
    ASSERT_TRUE(result.Exited(0)) << result;
    // Unlike SymSetOptions, this function is looked for when a stack is captured. The provider
    // therefore stays mapped and the instance present, and each of the two captures gives the
    // warning just before its null result.
    const std::string warning = "warning: [Microsoft.DebugHelp] Failed to find StackWalk64 in the loaded dbghelp.dll\n";
    EXPECT_TRUE(Contains(result.out, "provider mapped: yes\ninstance: present\ninstance: present\n" + warning +
                                         "call stack: null\n" + warning + "call stack: null\n"))
        << result;
}

TEST(DebugHelpLoader, SymbolSearchPathStartsInTheProcessFolder)
{
    // The folder with its links resolved and a slash at the end, the form in which the path names
    // it.
    const std::string folder = std::filesystem::canonical(std::string(DEBUGHELP_PROBES) + "/none").string() + "/";
    // The folder without a provider is enough, as the path does not depend on one. Errors are not
    // joined to the output here because the whole output is compared.
    const TestSupport::ChildResult result = TestSupport::ChildProcess({ProbeIn("none"), "searchpath"})
                                                .Environment("_NT_SYMBOL_PATH", "/symbols")
                                                .Environment("_NT_ALTERNATE_SYMBOL_PATH", "/more:symbols")
                                                .Environment("SYSTEMROOT", "/sr")
                                                .Run();
    ASSERT_TRUE(result.Exited(0)) << result;
    // The process folder comes first in three forms, then the current directory, the two symbol
    // variables and the system folder with its system32. Entries are separated by semicolons, so
    // the colon in "/more:symbols" stays part of its entry.
    EXPECT_EQ(folder + "Symbols;" + folder + ";" + folder + "Packages;.;/symbols;/more:symbols;/sr;/sr/system32\n", result.out);
}

} // namespace
