// WrappingFileIteratorTests.cpp - reading back the days and files of a rotating stream's folder.
#include "FakeClock.h"
#include "Infrastructure/QorCore/WrappingFileStreamIterator.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qor::Core;
using LogTest::FakeClock;
using TestSupport::WriteFile;

namespace {

// Records the paths it is handed.
class RecordingIterator : public WrappingFileStreamIterator {
public:
    // In the order of the calls, which the tests compare as well as the content.
    std::vector<std::string> paths;

protected:
    // Called by IterateFiles for each file. The file is not opened here, so the log files in these
    // tests can be empty.
    void NextFile(const std::string& path) override { paths.push_back(path); }
};

// Gives each test its own temporary folder and an iterator that has not been initialized. A day
// consists of a ".seq" file holding the number of the current log file, and of numbered ".log"
// files beside it.
class WrappingFileIterator : public ::testing::Test {
protected:
    // Ends in a slash, so that a file name can be appended directly when expected paths are built.
    std::string Folder() const { return m_directory.Path().string() + "/"; }
    void Make(const std::string& name, const std::string& text = "") const { WriteFile(m_directory / name, text); }
    // The sequence file of the day holding `stored`, and its log files 0 to count - 1.
    void MakeDay(const std::string& base, const std::string& stored, int count) const
    {
        Make(base + ".seq", stored);
        for (int n = 0; n < count; ++n) {
            Make(base + "-" + std::to_string(n) + ".log");
        }
    }
    // Keeps the order of `numbers`, so a wrapped day is written as it should be read, for example
    // {2, 3, 4, 0, 1}.
    std::vector<std::string> Paths(const std::string& base, const std::vector<int>& numbers) const
    {
        std::vector<std::string> paths;
        for (int n : numbers) {
            paths.push_back(Folder() + base + "-" + std::to_string(n) + ".log");
        }
        return paths;
    }

    TestSupport::TemporaryDirectory m_directory;
    RecordingIterator m_iterator;
};

} // namespace

// Without days the actual range is inverted: its start is the latest date, 2037, and its end the
// earliest, 1970. The requested range is the same pair the other way round, since Initialize
// without a period asks for everything.
TEST_F(WrappingFileIterator, EmptyFolderHasNoDays)
{
    m_iterator.Initialize(Folder(), "App");
    EXPECT_FALSE(m_iterator.FilesExist());
    EXPECT_EQ(Time(12, 31, 2037, Elapse(0)), m_iterator.GetActualStartTime());
    EXPECT_EQ(Time(1, 1, 1970, Elapse(0)), m_iterator.GetActualEndTime());
    EXPECT_EQ(Time(1, 1, 1970, Elapse(0)), m_iterator.GetRequestedStartTime());
    EXPECT_EQ(Time(12, 31, 2037, Elapse(0)), m_iterator.GetRequestedEndTime());
    m_iterator.IterateFiles();
    EXPECT_TRUE(m_iterator.paths.empty());
}

TEST(WrappingFileIteratorTimes, NewIteratorRequestsItsTimeOfConstruction)
{
    const Time now = FakeClock::At(2014, 3, 5, 10);
    // Must be in place before the iterator is constructed, because the constructor takes both
    // requested times from the clock.
    FakeClock clock(now);
    const WrappingFileStreamIterator iterator;
    EXPECT_FALSE(iterator.FilesExist());
    EXPECT_EQ(now, iterator.GetRequestedStartTime());
    EXPECT_EQ(now, iterator.GetRequestedEndTime());
}

// The days are made out of order to show that iteration sorts them. Within a day reading starts
// after the current number and wraps round: with 1 current of 5 files it goes 2, 3, 4, 0, 1. With
// 3 current of 4 nothing follows, so it starts at 0. The day without log files adds no path.
TEST_F(WrappingFileIterator, AllDaysInDateOrderWithinADayOldestFirst)
{
    MakeDay("App2014_03_09", "0\n", 1);
    MakeDay("App2014_03_05", "3\n", 4);  // not wrapped: 0 to 3
    MakeDay("App2014_03_06", "1\n\n", 5); // wrapped with 1 current
    MakeDay("App2014_03_07", "", 0);      // a sequence file without log files
    // The folder is given without its trailing slash here; the paths handed out contain it all the
    // same.
    m_iterator.Initialize(m_directory.Path().string(), "App");
    m_iterator.IterateFiles();

    std::vector<std::string> expected = Paths("App2014_03_05", {0, 1, 2, 3});
    for (const std::string& path : Paths("App2014_03_06", {2, 3, 4, 0, 1})) {
        expected.push_back(path);
    }
    expected.push_back(Folder() + "App2014_03_09-0.log");
    EXPECT_EQ(expected, m_iterator.paths);
    EXPECT_EQ(Time(3, 5, 2014, Elapse(0)), m_iterator.GetActualStartTime());
    EXPECT_EQ(Time(3, 9, 2014, Elapse(0)), m_iterator.GetActualEndTime());
}

// "junk" is taken as 0, so file 0 is the current one and comes last, after 1 and 2.
TEST_F(WrappingFileIterator, SequenceFileWithoutANumberCountsAsZero)
{
    MakeDay("2014_03_05", "junk", 3);
    m_iterator.Initialize(Folder(), "");
    m_iterator.IterateFiles();
    EXPECT_EQ(Paths("2014_03_05", {1, 2, 0}), m_iterator.paths);
}

// The prefix is compared with case, and a date must follow it at once: "Apple2014_03_07" begins
// with "App", but "le" stands before the date. An empty prefix likewise matches names that begin
// with the date, and there are none here.
TEST_F(WrappingFileIterator, OnlyThePrefixItselfCounts)
{
    MakeDay("App2014_03_05", "0\n", 1);
    MakeDay("app2014_03_06", "0\n", 1);
    MakeDay("Apple2014_03_07", "0\n", 1);
    m_iterator.Initialize(Folder(), "App");
    m_iterator.IterateFiles();
    EXPECT_EQ(Paths("App2014_03_05", {0}), m_iterator.paths);

    RecordingIterator unprefixed;
    unprefixed.Initialize(Folder(), "");
    EXPECT_FALSE(unprefixed.FilesExist());
}

// The period is walked a day at a time from its start: 5, 6 and 7 March at 10:00. The next step, 8
// March at 10:00, lies past the end at 09:00, so that date is left out although the period touches
// it.
TEST_F(WrappingFileIterator, PeriodTakesTheDatesItCovers)
{
    for (const char* base : {"App2014_03_04", "App2014_03_05", "App2014_03_06", "App2014_03_07", "App2014_03_08"}) {
        MakeDay(base, "0\n", 1);
    }
    const Time start = FakeClock::At(2014, 3, 5, 10);
    const Time end = FakeClock::At(2014, 3, 8, 9);
    m_iterator.Initialize(m_directory.Path().string(), start, end, "App");
    m_iterator.IterateFiles();

    EXPECT_EQ(start, m_iterator.GetRequestedStartTime());
    EXPECT_EQ(end, m_iterator.GetRequestedEndTime());
    EXPECT_EQ(start, m_iterator.GetActualStartTime());
    // With a period the actual times keep the start's time of day, where reading a whole folder
    // gives midnight.
    EXPECT_EQ(FakeClock::At(2014, 3, 7, 10), m_iterator.GetActualEndTime());
    std::vector<std::string> expected;
    for (const char* base : {"App2014_03_05", "App2014_03_06", "App2014_03_07"}) {
        expected.push_back(Folder() + base + "-0.log");
    }
    EXPECT_EQ(expected, m_iterator.paths);
}

// The folder has a day on the very date of the end, so the empty result comes from the reversed
// period and not from a lack of files.
TEST_F(WrappingFileIterator, PeriodEndingBeforeItStartsIsEmpty)
{
    MakeDay("App2014_03_05", "0\n", 1);
    m_iterator.Initialize(Folder(), FakeClock::At(2014, 3, 6), FakeClock::At(2014, 3, 5), "App");
    EXPECT_FALSE(m_iterator.FilesExist());
}

// From 23:30 before each date to the midnight after the next one: every date once, including the 23-hour days when
// run under zones with daylight saving.
TEST_F(WrappingFileIterator, PeriodStepsByCalendarDate)
{
    // The dates around which clocks change in the United States and in Europe, spring and autumn.
    // A fixed step of 24 hours from 23:30 on 8 March would land at 00:30 on 10 March where 9 March
    // has 23 hours, and skip a date.
    const int dates[][3] = {{2014, 3, 9}, {2014, 3, 30}, {2014, 10, 26}, {2014, 11, 2}};
    for (const auto& date : dates) {
        // A new iterator starts with no paths. The folder, however, keeps the files of the earlier
        // rounds, which the period must leave out.
        RecordingIterator iterator;
        const Time day = FakeClock::At(date[0], date[1], date[2]);
        std::vector<std::string> expected;
        // Noon of the day before, the day itself and noon of the day after. Noon leaves room for a
        // shift of an hour without changing the date.
        for (const Time& t : {day - Elapse(12, Elapse::Hours), day, day + Elapse(36, Elapse::Hours)}) {
            char base[32];
            std::snprintf(base, sizeof base, "%d_%.2d_%.2d", t.Year(), t.Month(), t.Day());
            MakeDay(base, "0\n", 1);
            expected.push_back(Folder() + base + "-0.log");
        }
        // Lands near noon two days later; the end is then rebuilt from that date alone, so it is
        // midnight whatever the clock change did. For 9 March it is 11 March at 0:00.
        const Time after = day + Elapse(60, Elapse::Hours);
        const Time end(after.Month(), after.Day(), after.Year(), Elapse(0));
        iterator.Initialize(Folder(), day - Elapse(30, Elapse::Minutes), end, "");
        iterator.IterateFiles();
        EXPECT_EQ(expected, iterator.paths) << day.ToString();
    }
}

// The copy is made after Initialize and before any iteration, so it takes over the days found but
// no recorded paths, and can iterate without being initialized itself. File 0 is current, so 1
// comes first.
TEST_F(WrappingFileIterator, CopyKeepsTheDays)
{
    MakeDay("App2014_03_05", "0\n", 2);
    m_iterator.Initialize(Folder(), "App");
    RecordingIterator copy(m_iterator);
    copy.IterateFiles();
    EXPECT_EQ(Paths("App2014_03_05", {1, 0}), copy.paths);
}
