// FatalNameTests.cpp - names of fatal-error directories and reports, and the handler's limit.
#include "ErrorHandling/FatalError.h"
#include "ErrorHandling/TerminateHandler.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qor::Core;
using TestSupport::ModeOf;
namespace fs = std::filesystem;

namespace {

// Checks how fatal-error directories and reports are named, and how the report limit is compared.
// The name tests feed fixed local times to pure functions and compare whole strings. The other two
// work on settings held for the whole process, so they put a base path or a limit back in place
// before they finish. The directory test also creates real directories under the working
// directory.
Time LocalTime(int month, int day, int year, int hour, int minute, int second)
{
    // The time of day is passed as seconds since midnight: 8:05:03 becomes (8 * 60 + 5) * 60 + 3 =
    // 29103.
    return Time(month, day, year, Elapse((hour * 60 + minute) * 60 + second, Elapse::Seconds));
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
    for (const auto& item : cases) {
        EXPECT_EQ(FatalErrorDirectoryName(item.time, item.separator), item.directory);
        EXPECT_EQ(FallbackFatalErrorDirectoryName(item.time, item.separator), item.fallback);
    }
}

TEST(FatalErrorNames, ReportsAreNumberedFromTheSecond)
{
    // The directory is used as it stands, so it must already end with its separator. The first
    // report has no number.
    EXPECT_EQ(FatalErrorReportName("C:\\dir\\", 1), "C:\\dir\\ErrorInfo.xml");
    EXPECT_EQ(FatalErrorReportName("/d/", 2), "/d/ErrorInfo2.xml");
    EXPECT_EQ(FatalErrorReportName("/d/", 3), "/d/ErrorInfo3.xml");
}

TEST(FatalErrorNames, DirectoryIsNamedOnceUnderTheFirstBasePath)
{
    AlertManager& manager = *AlertManager::Instance();
    // The manager is shared by the whole process, so its path is restored below.
    const std::string saved = manager.GetFatalErrorBasePath();
    const fs::path base = fs::current_path() / "level" / "base";
    ASSERT_TRUE(manager.SetFatalErrorBasePath(base.string()));
    std::string first;
    ASSERT_TRUE(CreateFatalErrorPath(first));
    // A new base path after the first success must not change the directory already chosen; the
    // second call has to return the same name.
    ASSERT_TRUE(manager.SetFatalErrorBasePath((fs::current_path() / "other").string()));
    std::string second;
    EXPECT_TRUE(CreateFatalErrorPath(second));
    manager.SetFatalErrorBasePath(saved);

    EXPECT_EQ(first, second);
    // 12 is the length of "/FatalError_".
    EXPECT_EQ(first.compare(0, base.string().size() + 12, base.string() + "/FatalError_"), 0) << first;
    EXPECT_EQ(first.back(), '/');
    EXPECT_EQ(ModeOf(first), 0700u);
    // Neither setting the later base path nor asking again may create it.
    EXPECT_FALSE(fs::exists(fs::current_path() / "other"));
}

TEST(FatalErrorLimit, NegativeLimitAllowsNoReportAtAll)
{
    // Compared as signed numbers: -1 is below every count.
    AlertManager::SetMaxFatalErrorReports(-1);
    EXPECT_FALSE(TakeTerminateTurn());
    AlertManager::SetMaxFatalErrorReports(0x7FFFFFFF);
    EXPECT_TRUE(TakeTerminateTurn());
    // Leaves a limit of one behind, not the huge one used above.
    AlertManager::SetMaxFatalErrorReports(1);
}
