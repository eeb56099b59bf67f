// UncaughtTests.cpp - uncaught errors, the terminate handler and fatal-error reports, watched from
// the probe program.
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"
#include "TestSupport/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

using TestSupport::ChildResult;
using TestSupport::Contains;
using TestSupport::ModeOf;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Runs `probe MODE BASE` in `workDir`.
ChildResult RunProbe(const fs::path& probe, const std::string& mode, const std::string& base, const fs::path& workDir)
{
    // The child starts in this directory, so it must exist by then. The base path is deliberately
    // not created here, as making it is part of what the probe is tested for.
    fs::create_directories(workDir);
    return TestSupport::ChildProcess({probe.string(), mode, base}).WorkingDirectory(workDir.string()).Run();
}

ChildResult RunProbe(const std::string& mode, const std::string& base, const fs::path& workDir)
{
    // FATAL_PROBE is the path of the built probe. Tests that need the probe in another directory
    // call the longer overload with a copy.
    return RunProbe(FATAL_PROBE, mode, base, workDir);
}

// The names in `dir` that start with `prefix`, sorted.
std::vector<std::string> Entries(const fs::path& dir, const std::string& prefix = "")
{
    std::vector<std::string> names;
    // With an error code the iterator does not throw for a missing directory, and the result is
    // simply empty.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) {
            names.push_back(name);
        }
    }
    // Directory order is unspecified, and callers compare against sorted lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Mode a plain mkdir gives here, for example 0755 with a mask of 022. The mask can only be read by
// setting it, so it is put back at once.
unsigned UsualDirectoryMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0777u & ~static_cast<unsigned>(mask);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Resumes behind each match, so matches never overlap. The part must not be empty, or the
    // search would not advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Written once per fatal report, so counting it on standard error counts the reports.
const std::string kCircumstance = "<Circumstance>Fatal unhandled error</Circumstance>";
const std::string kMessage = "<Message>Invalid Parameter: units = 8</Message>";
// "FatalError_" + year month day + "_" + hour minute second, unpadded.
bool IsDirectoryName(const std::string& name)
{
    // Room for the eight digits the scan allows and the terminator; the time below has six.
    char date[9] = {};
    char time[7] = {};
    // Filled by %n, which does not count towards the result of sscanf. It must equal the name's
    // length, which rejects anything after the last digit.
    int end = 0;
    return std::sscanf(name.c_str(), "FatalError_%8[0-9]_%6[0-9]%n", date, time, &end) == 2 &&
           static_cast<size_t>(end) == name.size() && std::strlen(date) >= 5 && std::strlen(time) >= 3;
}

// "FatalError_" + day "-" month abbreviation "-" year "_" hour "-" minute "-" second.
bool IsFallbackName(const std::string& name)
{
    // Only targets for the scan; the values themselves are not checked.
    unsigned day, year, hour, minute, second;
    char month[4] = {};
    int end = 0;
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const bool parsed = std::sscanf(name.c_str(), "FatalError_%2u-%3[A-Za-z]-%4u_%2u-%2u-%2u%n", &day, month, &year,
                                    &hour, &minute, &second, &end) == 6;
    // A month must start at a multiple of three: "Feb" is found at 3 and passes, while "anF" is
    // found at 1 and does not.
    const size_t monthAt = months.find(month);
    return parsed && static_cast<size_t>(end) == name.size() && std::strlen(month) == 3 &&
           monthAt != std::string::npos && monthAt % 3 == 0;
}

// Each test in a folder of its own within the test process's working directory.
class FatalReportTest : public ::testing::Test {
protected:
    // The fixture is built while its test is running, so the current test's name is available. The
    // two paths below are made from this one and must stay declared after it.
    const fs::path root = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path base = root / "reports" / "base";
    const fs::path run = root / "run";

    void SetUp() override
    {
        // Reports left by an earlier run would upset the counts and the report numbers.
        fs::remove_all(root);
        fs::create_directories(root);
    }

    // The one fatal-error directory made under `dir`.
    fs::path OnlyDirectory(const fs::path& dir)
    {
        const std::vector<std::string> names = Entries(dir, "FatalError_");
        EXPECT_EQ(names.size(), 1u) << dir;
        // After a failed count the caller still gets a path, so the test goes on to fail on its
        // contents instead of reading from an empty list.
        return names.empty() ? dir / "missing" : dir / names.front();
    }
};

} // namespace

TEST_F(FatalReportTest, UncaughtErrorWritesReportLogsItAndEndsWith255)
{
    const ChildResult outcome = RunProbe("uncaught", base.string(), run);
    EXPECT_TRUE(outcome.Exited(255)) << outcome;

    const fs::path dir = OnlyDirectory(base);
    EXPECT_TRUE(IsDirectoryName(dir.filename().string())) << dir;
    EXPECT_EQ(ModeOf(dir), 0700u);
    // Only the fatal-error directory is private; the parents made on the way to it get the usual
    // mode.
    EXPECT_EQ(ModeOf(base), UsualDirectoryMode());
    ASSERT_EQ(Entries(dir), std::vector<std::string>{"ErrorInfo.xml"});
    EXPECT_EQ(ModeOf(dir / "ErrorInfo.xml"), 0600u);

    // The fatal-error information is a top-level element before the error element.
    const std::string report = ReadFile(dir / "ErrorInfo.xml");
    // Includes the line break, so that removing it below leaves the rest of the document byte for
    // byte.
    const std::string build = "<Build>42</Build>\n";
    ASSERT_EQ(report.find("<?xml version=\"1.0\" encoding=\"UTF-8\""), 0u) << report;
    // Has to stop the test on failure, because the erase below throws if the text is absent.
    ASSERT_TRUE(Contains(report, build)) << report;
    EXPECT_LT(report.find(build), report.find("<Error>"));
    EXPECT_TRUE(Contains(report, kCircumstance));
    EXPECT_TRUE(Contains(report, kMessage));

    // Standard error has the same document without the fatal-error information.
    std::string withoutInfo = report;
    withoutInfo.erase(report.find(build), build.size());
    EXPECT_EQ(outcome.err, withoutInfo);

    // The logged copy has a circumstance of its own, different from the one in the report.
    EXPECT_TRUE(Contains(outcome.out, "log [Qor.Tests.Fatal] <Error>")) << outcome.out;
    EXPECT_TRUE(Contains(outcome.out, "<Circumstance>Uncaught Fatal Error</Circumstance>")) << outcome.out;
    EXPECT_TRUE(Contains(outcome.out, "listener: fatal Invalid Parameter: units = 8 in " + dir.string() + "/\n"))
        << outcome.out;
    EXPECT_FALSE(Contains(outcome.out, "listener: raised"));
}

TEST_F(FatalReportTest, WithoutRecordedErrorTheReportIsAnUnknownErrorWithNoMessage)
{
    // The base path ends with a slash here and without one in the test above; both must lead to
    // the same place.
    const ChildResult outcome = RunProbe("none", base.string() + "/", run);
    EXPECT_TRUE(outcome.Exited(255)) << outcome;
    const std::string report = ReadFile(OnlyDirectory(base) / "ErrorInfo.xml");
    const std::string afterDeclaration = report.substr(report.find("?>") + 2);
    // The first character after the declaration that is not a line break must begin the error
    // element, so no fatal-error information stands between them.
    EXPECT_EQ(afterDeclaration.find_first_not_of("\r\n"), afterDeclaration.find("<Error>")) << report;
    EXPECT_TRUE(Contains(report, "<Message>No Message</Message>")) << report;
    EXPECT_TRUE(Contains(report, "<Category>Unknown</Category>")) << report;
    // With no such information in the file, both outputs must match exactly.
    EXPECT_EQ(outcome.err, report);
}

TEST_F(FatalReportTest, UncreatableBasePathFallsBackUnderTheProcessDirectory)
{
    // A regular file as a parent stops mkdir for every user, root included.
    WriteFile(root / "afile", "not a directory");
    // The fallback directory is made beside the executable, so a private copy keeps it apart from
    // the build's own files and from other tests.
    const fs::path copyDir = root / "copy";
    fs::create_directories(copyDir);
    const fs::path probe = copyDir / "probe";
    fs::copy_file(FATAL_PROBE, probe);
    const std::string unwritable = (root / "afile" / "sub").string() + "/";

    const ChildResult outcome = RunProbe(probe, "uncaught", unwritable, run);
    EXPECT_TRUE(outcome.Exited(255)) << outcome;
    // Both warnings are logged under the directory maker's log name.
    EXPECT_EQ(Count(outcome.out, "log [Qor.Core.CreateFatalErrorPath] <Warning>"), 2u) << outcome.out;
    EXPECT_TRUE(Contains(outcome.out, "Failed to create fatal error directory named:\n    " + unwritable + "FatalError_"))
        << outcome.out;

    const fs::path dir = OnlyDirectory(copyDir);
    EXPECT_TRUE(IsFallbackName(dir.filename().string())) << dir;
    EXPECT_TRUE(Contains(outcome.out, "Storing fatal error information in fallback path of\n    " + dir.string() + "/\n"))
        << outcome.out;
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_EQ(ModeOf(dir / "ErrorInfo.xml"), 0600u);
    EXPECT_TRUE(Contains(ReadFile(dir / "ErrorInfo.xml"), kMessage));
    // The working directory differs from the executable's directory, which shows that the fallback
    // does not use it.
    EXPECT_TRUE(Entries(run, "FatalError_").empty());
}

TEST_F(FatalReportTest, FallbackLeavesTheNamedDirectoryToBeTriedAgain)
{
    WriteFile(root / "afile", "not a directory");
    const fs::path copyDir = root / "copy";
    fs::create_directories(copyDir);
    fs::copy_file(FATAL_PROBE, copyDir / "probe");
    // Here the base path itself is a regular file, so nothing can be made below it.
    const std::string unwritable = (root / "afile").string() + "/";

    const ChildResult outcome = RunProbe(copyDir / "probe", "report-twice", unwritable, run);
    EXPECT_TRUE(outcome.Exited(0)) << outcome;
    const std::string failed = "Failed to create fatal error directory named:\n    ";
    std::vector<std::string> tried;
    for (size_t at = outcome.out.find(failed); at != std::string::npos; at = outcome.out.find(failed, at + 1)) {
        const size_t begin = at + failed.size();
        // Keeps the rest of the line after the failure text, which is the directory that was
        // tried.
        tried.push_back(outcome.out.substr(begin, outcome.out.find('\n', begin) - begin));
    }
    ASSERT_EQ(tried.size(), 2u) << outcome.out;
    // The name of the failed directory is kept for the second attempt, even if the clock has moved
    // on.
    EXPECT_EQ(tried[0], tried[1]);
    EXPECT_EQ(tried[0].compare(0, unwritable.size(), unwritable), 0) << tried[0];

    std::vector<std::string> reports;
    // The two reports may lie in one fallback directory or in two, depending on whether the second
    // changed between them. The file names are therefore gathered from all of them, and the
    // numbering must run on either way.
    for (const std::string& dir : Entries(copyDir, "FatalError_")) {
        for (const std::string& name : Entries(copyDir / dir)) {
            reports.push_back(name);
        }
    }
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::string>{"ErrorInfo.xml", "ErrorInfo2.xml"}));
}

TEST_F(FatalReportTest, ReportThatCannotBeOpenedIsReportedAndListenersAreStillTold)
{
    // Deep enough for the directory and too deep for the report inside it (PATH_MAX 4096).
    fs::path deep = base;
    const std::string level(200, 'd');
    // The target is 4095 - 27 - 5 = 4063 characters, where 27 is the longest directory name with
    // its slash. Such a directory ends at 4063 + 1 + 26 = 4090 and fits. With the shortest name,
    // of 21 characters, the report would need 4063 + 1 + 21 + 1 + 13 = 4099, which is over the
    // limit of 4095.
    while (deep.string().size() + 1 + level.size() <= 4095 - 27 - 5) {
        deep /= level;
    }
    // Fills up to the exact length, less one for the slash. The loop left too little room for
    // another 200, so this name is shorter than that.
    deep /= std::string(4095 - 27 - 5 - deep.string().size() - 1, 'e');
    ASSERT_EQ(deep.string().size(), 4095u - 27 - 5);

    const ChildResult outcome = RunProbe("uncaught", deep.string() + "/", run);
    EXPECT_TRUE(outcome.Exited(255)) << outcome;
    // The directory was made, and it is empty because only opening the file failed.
    EXPECT_EQ(Entries(OnlyDirectory(deep)), std::vector<std::string>{});
    EXPECT_TRUE(Contains(outcome.out, "log [Qor.Core.AlertInfo.OnFatalError] <Warning>")) << outcome.out;
    EXPECT_TRUE(Contains(outcome.out, "Failed to open file to generate the XML error report named:\n    " +
                                          deep.string() + "/FatalError_"));
    EXPECT_TRUE(Contains(outcome.out, "listener: fatal Invalid Parameter: units = 8 in " + deep.string() + "/FatalError_"));
    // Standard error does not depend on the file and still gets the report.
    EXPECT_TRUE(Contains(outcome.err, kCircumstance));
}

TEST_F(FatalReportTest, HandlerRunsBeyondTheLimitWriteNothing)
{
    const ChildResult outcome = RunProbe("repeat", base.string(), run);
    EXPECT_TRUE(outcome.Exited(0)) << outcome;
    const fs::path dir = OnlyDirectory(base);
    const std::vector<std::string> expected{"ErrorInfo.xml", "ErrorInfo2.xml", "ErrorInfo3.xml"};
    ASSERT_EQ(Entries(dir), expected);
    for (const std::string& name : expected) {
        EXPECT_TRUE(Contains(ReadFile(dir / name), kMessage)) << name;
    }
    // Runs beyond the third are silent on standard error as well, not just in the directory.
    EXPECT_EQ(Count(outcome.err, kCircumstance), 3u);
}

TEST_F(FatalReportTest, ReportAlreadyPresentIsNeverOverwritten)
{
    const ChildResult outcome = RunProbe("existing", base.string(), run);
    EXPECT_TRUE(outcome.Exited(0)) << outcome;
    const fs::path dir = OnlyDirectory(base);
    ASSERT_EQ(Entries(dir), (std::vector<std::string>{"ErrorInfo.xml", "ErrorInfo2.xml", "ErrorInfo3.xml"}));
    // SetUp emptied the folder, so this file comes from the probe's own run. Its text must survive
    // while the new reports begin at the next free number.
    EXPECT_EQ(ReadFile(dir / "ErrorInfo.xml"), "kept");
    for (const char* name : {"ErrorInfo2.xml", "ErrorInfo3.xml"}) {
        EXPECT_TRUE(Contains(ReadFile(dir / name), "<Message>reported</Message>")) << name;
    }
}

TEST_F(FatalReportTest, DuringUnloadTheStandByGoesToStandardErrorOnly)
{
    const ChildResult outcome = RunProbe("unload", base.string(), run);
    EXPECT_TRUE(outcome.Exited(255)) << outcome;
    // Named under ".\", which is the working directory on the host.
    const std::string made = "unloading: 1, directory made: .\\";
    const size_t at = outcome.out.find(made);
    ASSERT_NE(at, std::string::npos) << outcome.out;
    // The name ends at a backslash followed by a line break. It is cut out between this and the
    // ".\" before it, then looked up in the child's working directory.
    const size_t nameEnd = outcome.out.find("\\\n", at);
    ASSERT_NE(nameEnd, std::string::npos) << outcome.out;
    const std::string name = outcome.out.substr(at + made.size(), nameEnd - at - made.size());
    EXPECT_TRUE(IsDirectoryName(name)) << name;
    EXPECT_TRUE(fs::is_directory(run / name));
    EXPECT_TRUE(Entries(run / name).empty());
    // The configured base path plays no part during unloading.
    EXPECT_FALSE(fs::exists(base));
    EXPECT_EQ(Count(outcome.err, kCircumstance), 1u);
    EXPECT_TRUE(Contains(outcome.err, "<Message>No Message</Message>")) << outcome.err;
    EXPECT_FALSE(Contains(outcome.out, "Uncaught Fatal Error"));
}

TEST_F(FatalReportTest, ErrorReleasedWhileUnloadingIsNotBroadcastAsHandled)
{
    const ChildResult outcome = RunProbe("handled-at-unload", base.string(), run);
    EXPECT_TRUE(outcome.Exited(0)) << outcome;
    // Proves that the release took place; without it, the missing "handled" line below would show
    // nothing.
    EXPECT_TRUE(Contains(outcome.out, "released, unloading: 1")) << outcome.out;
    EXPECT_FALSE(Contains(outcome.out, "listener: handled")) << outcome.out;
}

TEST_F(FatalReportTest, TerminateDuringTheFatalExitWritesNothingMore)
{
    const ChildResult outcome = RunProbe("twice", base.string(), run);
    EXPECT_TRUE(outcome.Exited(255)) << outcome;
    // These two lines show that the probe finished main and reached unloading, so the single
    // report below covers that stage too.
    EXPECT_TRUE(Contains(outcome.out, "main done\n"));
    EXPECT_TRUE(Contains(outcome.out, "unloading: 1")) << outcome.out;
    EXPECT_EQ(Entries(OnlyDirectory(base)), std::vector<std::string>{"ErrorInfo.xml"});
    EXPECT_EQ(Count(outcome.err, kCircumstance), 1u);
    EXPECT_TRUE(Contains(outcome.err, kMessage));
}

TEST_F(FatalReportTest, HandlerThatFailsSaysSoOnStandardOutputAndStillExits)
{
    const ChildResult outcome = RunProbe("broken-stderr", base.string(), run);
    EXPECT_TRUE(outcome.Exited(255)) << outcome;
    EXPECT_TRUE(Contains(outcome.out, "\nCore error handling generated unknown error!  Terminating process...\n"))
        << outcome.out;
    // The report file must be complete although the handler failed afterwards.
    EXPECT_TRUE(Contains(ReadFile(OnlyDirectory(base) / "ErrorInfo.xml"), kMessage));
}
