// FatalNameTests.cpp - names of fatal-error directories and reports, the handler's limit and the
// platform's private files.
#include "ErrorHandling/Fatal/FatalError.h"
#include "ErrorHandling/Fatal/TerminateHandler.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Platform/PrivateFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace Qor::Core;
namespace fs = std::filesystem;

namespace {

// Folds the time of day into seconds after midnight: 8:05:03 becomes (8 * 60 + 5) * 60 + 3 =
// 29103. The date is given month first, as Time takes it.
Time LocalTime(int month, int day, int year, int hour, int minute, int second)
{
    return Time(month, day, year, Elapse((hour * 60 + minute) * 60 + second, Elapse::Seconds));
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. A failed stat
// gives 0xFFFF, which is above the largest masked value 07777 and so never equals a real mode.
unsigned ModeOf(const fs::path& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 07777) : 0xFFFFu;
}

} // namespace

TEST(FatalErrorNames, NumbersAreUnpaddedLocalTime)
{
    const struct {
        Time time;
        char separator;
        const char* directory;
        const char* fallback;
    } cases[] = {
        {LocalTime(1, 1, 2024, 8, 5, 3), '\\', "FatalError_202411_853\\", "FatalError_1-Jan-2024_8-5-3\\"},
        {LocalTime(12, 31, 1999, 23, 59, 58), '/', "FatalError_19991231_235958/", "FatalError_31-Dec-1999_23-59-58/"},
        // Two dates, one name: reports must never replace each other.
        {LocalTime(1, 11, 2024, 0, 0, 0), '/', "FatalError_2024111_000/", "FatalError_11-Jan-2024_0-0-0/"},
        {LocalTime(11, 1, 2024, 0, 0, 0), '/', "FatalError_2024111_000/", "FatalError_1-Nov-2024_0-0-0/"},
    };
    // Each row checks both forms. The fallback keeps the dates of the last two rows apart because
    // it spells out the month and puts dashes between the parts.
    for (const auto& item : cases) {
        EXPECT_EQ(FatalErrorDirectoryName(item.time, item.separator), item.directory);
        EXPECT_EQ(FallbackFatalErrorDirectoryName(item.time, item.separator), item.fallback);
    }
}

TEST(FatalErrorNames, ReportsAreNumberedFromTheSecond)
{
    // The first report carries no number. The directory is put in front as it stands, so it must
    // already end with its separator.
    EXPECT_EQ(FatalErrorReportName("C:\\dir\\", 1), "C:\\dir\\ErrorInfo.xml");
    EXPECT_EQ(FatalErrorReportName("/d/", 2), "/d/ErrorInfo2.xml");
    EXPECT_EQ(FatalErrorReportName("/d/", 3), "/d/ErrorInfo3.xml");
}

TEST(FatalErrorNames, DirectoryIsNamedOnceUnderTheFirstBasePath)
{
    // The directory name is settled by the first successful call in the process, so this test
    // relies on no earlier call having settled it under another base path.
    AlertManager& manager = *AlertManager::Instance();
    const std::string saved = manager.GetFatalErrorBasePath();
    const fs::path base = fs::current_path() / "level" / "base";
    ASSERT_TRUE(manager.SetFatalErrorBasePath(base.string()));
    std::string first;
    ASSERT_TRUE(CreateFatalErrorPath(first));
    ASSERT_TRUE(manager.SetFatalErrorBasePath((fs::current_path() / "other").string()));
    std::string second;
    EXPECT_TRUE(CreateFatalErrorPath(second));
    // The base path belongs to the shared manager, so it is put back for the tests that follow.
    manager.SetFatalErrorBasePath(saved);

    EXPECT_EQ(first, second);
    // The 12 is the length of "/FatalError_". Only this prefix is compared, because the rest of
    // the name depends on the time of the run.
    EXPECT_EQ(first.compare(0, base.string().size() + 12, base.string() + "/FatalError_"), 0) << first;
    EXPECT_EQ(first.back(), '/');
    EXPECT_EQ(ModeOf(first), 0700u);
    // The second call returned the stored path and created nothing under the new base.
    EXPECT_FALSE(fs::exists(fs::current_path() / "other"));
}

TEST(FatalErrorLimit, NegativeLimitAllowsNoReportAtAll)
{
    // Compared as signed numbers: -1 is below every count.
    AlertManager::SetMaxFatalErrorReports(-1);
    // Read as unsigned, -1 would be the largest limit there is and this turn would be granted.
    EXPECT_FALSE(TakeTerminateTurn());
    AlertManager::SetMaxFatalErrorReports(0x7FFFFFFF);
    EXPECT_TRUE(TakeTerminateTurn());
    // The limit is static and outlives the test, so it is not left at the huge value.
    AlertManager::SetMaxFatalErrorReports(1);
}

TEST(PrivateFiles, NewFileIsCreatedOnceWithItsMode)
{
    using Qor::Platform::NewFile;
    const std::string path = (fs::current_path() / "private.xml").string();
    // A file left by an earlier run would make the first Create report eEXISTS.
    fs::remove(path);
    NewFile file;
    ASSERT_EQ(file.Create(path, 0600), NewFile::eCREATED);
    EXPECT_TRUE(file.Write("first"));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Write("after close"));
    EXPECT_EQ(ModeOf(path), 0600u);

    // An existing file is reported but not opened, so the write fails and the text read back below
    // is still "first". The same object can then be tried on another path, where the missing
    // parent directory gives eFAILED.
    NewFile again;
    EXPECT_EQ(again.Create(path, 0600), NewFile::eEXISTS);
    EXPECT_FALSE(again.Write("second"));
    EXPECT_EQ(again.Create((fs::current_path() / "missing" / "x").string(), 0600), NewFile::eFAILED);
    std::ifstream in(path);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "first");
}

TEST(PrivateFiles, DirectoryWithModeAcceptsOnlyADirectoryAlreadyThere)
{
    // Starts without the directory, so that the mode checked below comes from this call and not
    // from a leftover.
    const fs::path dir = fs::current_path() / "private";
    fs::remove_all(dir);
    EXPECT_TRUE(Qor::Platform::MakeDirectoryWithMode(dir.string(), 0700));
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_TRUE(Qor::Platform::MakeDirectoryWithMode(dir.string() + "/", 0700));
    // The temporary stream is closed at the end of this statement, so the file is there for the
    // next call. A path taken by a regular file is refused, although the same call succeeds on an
    // existing directory.
    std::ofstream(dir / "file") << "x";
    EXPECT_FALSE(Qor::Platform::MakeDirectoryWithMode((dir / "file").string(), 0700));
}
