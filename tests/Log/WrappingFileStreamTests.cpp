// WrappingFileStreamTests.cpp - the rotating daily log files: series, rotation, wrapping, pruning, days.
#include "FakeClock.h"
#include "Infrastructure/QorCore/WrappingFileStream.h"
#include "TestSupport/ExpectRaised.h"
#include "TestSupport/Files.h"
#include "TestSupport/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Qor::Core;
using LogTest::FakeClock;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Checks a stream that appends texts to numbered log files of the current date and keeps the
// number in use in a .seq file beside them. A test typically plants files in a temporary folder,
// calls Initialize and Write, moves the fake clock, and then compares names and contents on disk.
// Initialize takes the folder, the days to keep, the files per day, the size limit and the name
// prefix; -1 turns off pruning by age or the size limit. Raised errors and recorded alarms are
// compared too. The last test builds its own folder, clock and stream, because it needs fresh ones
// for each date.
class WrappingFiles : public ::testing::Test {
protected:
    std::string Folder() const { return m_directory.Path().string() + "/"; }
    std::string Content(const std::string& name) const { return ReadFile(m_directory / name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_directory / name); }
    void Make(const std::string& name, const std::string& text = "") const { WriteFile(m_directory / name, text); }
    // A sorted set makes the comparison independent of the directory's iteration order. Subfolders
    // are listed as well as files.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_directory.Path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // Checks the severity of each entry on the way, so a test that compares the texts also proves
    // they were alarms.
    std::vector<std::string> Alarms() const
    {
        std::vector<std::string> texts;
        for (const QorLogEntry& entry : m_recorder.EntriesOf(WrappingFileStream::s_logPath)) {
            EXPECT_EQ(QorLogAlarm, entry.Severity);
            texts.push_back(entry.Message);
        }
        return texts;
    }

    // Members are destroyed in reverse order, so the stream goes before the recording scope, the
    // clock and the folder it writes to. Keep the stream last.
    TestSupport::TemporaryDirectory m_directory;
    // The file names follow this clock, hence 2014_03_05 in the tests that do not set another
    // time.
    FakeClock m_clock{FakeClock::At(2014, 3, 5, 10)};
    TestSupport::RecordingHandler m_recorder;
    TestSupport::HandlerScope m_recording{m_recorder};
    WrappingFileStream m_stream;
};

} // namespace

TEST_F(WrappingFiles, NeverInitialisedStreamDropsTexts)
{
    m_stream.Write("lost");
    m_stream.MidnightCheck();
    EXPECT_TRUE(Names().empty());
}

TEST_F(WrappingFiles, FirstInitializeOfTheDayStartsFileZero)
{
    // The folder must work with and without its trailing slash. The second pass finds the first
    // one's number 0 and appends to the same file, which gives "one twoone two".
    for (const std::string& folder : {Folder(), m_directory.Path().string()}) {
        WrappingFileStream stream;
        stream.Initialize(folder, -1, 10, -1, "App");
        stream.Write("one ");
        stream.Write("two");
        EXPECT_EQ((std::set<std::string>{"App2014_03_05.seq", "App2014_03_05-0.log"}), Names()) << folder;
        EXPECT_EQ("0\n", Content("App2014_03_05.seq"));
    }
    EXPECT_EQ("one twoone two", Content("App2014_03_05-0.log"));
}

TEST_F(WrappingFiles, RestartAppendsToTheStoredNumber)
{
    // The stored 4 selects file 4 even though files 0 to 3 do not exist.
    Make("App2014_03_05.seq", "4\n");
    Make("App2014_03_05-4.log", "old ");
    m_stream.Initialize(Folder(), -1, 10, -1, "App");
    m_stream.Write("new");
    EXPECT_EQ("old new", Content("App2014_03_05-4.log"));
    EXPECT_EQ("4\n", Content("App2014_03_05.seq"));
}

TEST_F(WrappingFiles, LoweredFilesPerDayTakesTheLastNumberAndPrunesTheRest)
{
    Make("App2014_03_05.seq", "4\n");
    for (int n = 0; n <= 4; ++n) {
        Make("App2014_03_05-" + std::to_string(n) + ".log");
    }
    // Three files a day allow the numbers 0 to 2, so the stored 4 becomes 2 and files 3 and 4 go.
    // Keeping 30 days rules out age as the reason for their removal.
    m_stream.Initialize(Folder(), 30, 3, -1, "App");
    m_stream.Write("x");
    EXPECT_EQ("x", Content("App2014_03_05-2.log"));
    EXPECT_EQ("2\n", Content("App2014_03_05.seq"));
    EXPECT_FALSE(Exists("App2014_03_05-3.log"));
    EXPECT_FALSE(Exists("App2014_03_05-4.log"));
    EXPECT_TRUE(Exists("App2014_03_05-1.log"));
}

TEST_F(WrappingFiles, FileAtTheLimitTakesOneMoreText)
{
    // A file is left only once it is over the limit: at exactly 100 bytes it still takes "b", and
    // at 101 the next text starts file 1.
    m_stream.Initialize(Folder(), -1, 10, 100, "");
    m_stream.Write(std::string(100, 'a'));
    m_stream.Write("b");
    m_stream.Write("c");
    EXPECT_EQ(std::string(100, 'a') + "b", Content("2014_03_05-0.log"));
    EXPECT_EQ("c", Content("2014_03_05-1.log"));
    EXPECT_EQ("1\n", Content("2014_03_05.seq"));
}

TEST_F(WrappingFiles, OverLimitFileOpenedForAppendingTakesTheFirstText)
{
    // The 200 bytes already present do not move the stream on by themselves. The first text is
    // still appended, and only the second goes to file 1.
    Make("2014_03_05-0.log", std::string(200, 'o'));
    m_stream.Initialize(Folder(), -1, 10, 100, "");
    m_stream.Write("a");
    m_stream.Write("b");
    EXPECT_EQ(std::string(200, 'o') + "a", Content("2014_03_05-0.log"));
    EXPECT_EQ("b", Content("2014_03_05-1.log"));
}

TEST_F(WrappingFiles, WrapsToAnEmptiedFileZeroAndSaysSo)
{
    // With a limit of 0, any non-empty text puts its file over the limit, so each write moves on:
    // t0, t1 and t2 fill files 0 to 2, and t3 replaces t0 in file 0. The move happens at the next
    // write, not right after the last one, so file 1 still holds t1.
    m_stream.Initialize(Folder(), -1, 3, 0, "App");
    for (const char* text : {"t0", "t1", "t2", "t3"}) {
        m_stream.Write(text);
    }
    EXPECT_EQ("t3", Content("App2014_03_05-0.log"));
    EXPECT_EQ("t1", Content("App2014_03_05-1.log"));
    EXPECT_EQ("t2", Content("App2014_03_05-2.log"));
    EXPECT_EQ("0\n", Content("App2014_03_05.seq"));
    EXPECT_EQ(std::vector<std::string>{"The daily log file has wrapped because the maximum number of log files (3) per "
                                       "day has been exceeded"},
              Alarms());
}

TEST_F(WrappingFiles, ShorterNumberIsWrittenOverTheStartOfTheSequenceFile)
{
    // The text "a" goes to file 12, the last of 13, and "b" wraps to 0. Writing "0\n" covers only
    // the two digits of "12\n", and the old line end stays behind it because the file is not
    // shortened.
    Make("App2014_03_05.seq", "12\n");
    m_stream.Initialize(Folder(), -1, 13, 0, "App");
    m_stream.Write("a");
    m_stream.Write("b");
    EXPECT_EQ("0\n\n", Content("App2014_03_05.seq"));
}

TEST_F(WrappingFiles, PrunesByAgeOnlyTheStreamsOwnFiles)
{
    m_clock.Set(FakeClock::At(2014, 3, 10, 9));
    // Three days kept on 10 March are the 8th, 9th and 10th, so the 7th is the newest date to go.
    // The .seq files go with their logs, and the change of year does not protect the December
    // file.
    const std::vector<std::string> old = {"App2014_03_06-0.log", "App2014_03_06.seq", "App2014_03_07-1.log",
                                          "App2014_03_07.seq", "App2013_12_31-0.log"};
    // Besides the recent days, these stay: a name without a full date, prefixes that differ, even
    // just in case, and a 2012 file, since pruning does not reach back without limit.
    const std::vector<std::string> kept = {"App2014_03_08-0.log", "App2014_03_08.seq", "App2014_03_09-0.log",
                                           "App2014_03_09.seq", "App2014_notes.log", "App2012_03_01-0.log",
                                           "app2014_03_01-0.log", "app2014_03_01.seq", "Other2014_03_01-0.log"};
    for (const std::string& name : old) {
        Make(name);
    }
    for (const std::string& name : kept) {
        Make(name);
    }
    m_stream.Initialize(Folder(), 3, 10, -1, "App");
    for (const std::string& name : old) {
        EXPECT_FALSE(Exists(name)) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_TRUE(Exists(name)) << name;
    }
}

TEST_F(WrappingFiles, KeepingNoDaysLeavesTheOpenFilesAlone)
{
    Make("App2014_03_04-0.log");
    // Zero days would cover today's files as well, but those are in use. Reading the text back by
    // name shows that they were not deleted while open.
    m_stream.Initialize(Folder(), 0, 10, -1, "App");
    m_stream.Write("still named");
    EXPECT_FALSE(Exists("App2014_03_04-0.log"));
    EXPECT_EQ("still named", Content("App2014_03_05-0.log"));
    EXPECT_EQ("0\n", Content("App2014_03_05.seq"));
}

TEST_F(WrappingFiles, FirstWriteAfterMidnightStartsTheNewDate)
{
    m_clock.Set(FakeClock::At(2014, 3, 5, 23, 59));
    // This file has no .seq beside it. Initialize would append to such a file, but the change of
    // date empties it, so only "c" is left. The number also restarts at 0 instead of going on from
    // 1.
    Make("App2014_03_06-0.log", "from an earlier run");
    m_stream.Initialize(Folder(), 5, 10, 0, "App");
    m_stream.Write("a");
    m_stream.Write("b");
    m_clock.Set(FakeClock::At(2014, 3, 6, 0, 1));
    m_stream.Write("c");
    EXPECT_EQ("a", Content("App2014_03_05-0.log"));
    EXPECT_EQ("b", Content("App2014_03_05-1.log"));
    EXPECT_EQ("c", Content("App2014_03_06-0.log"));
    EXPECT_EQ("0\n", Content("App2014_03_06.seq"));
}

TEST_F(WrappingFiles, RollOverDeletesTheEndingDaysFilesOnceOldEnough)
{
    // Keeping one day means the current date only, so the files just written on the 5th are
    // deleted as the 6th begins.
    m_stream.Initialize(Folder(), 1, 10, -1, "App");
    m_stream.Write("a");
    m_clock.Set(FakeClock::At(2014, 3, 6, 0, 1));
    m_stream.Write("b");
    EXPECT_EQ((std::set<std::string>{"App2014_03_06.seq", "App2014_03_06-0.log"}), Names());
    EXPECT_EQ("b", Content("App2014_03_06-0.log"));
}

TEST_F(WrappingFiles, QuietDaysRollOverOnce)
{
    m_stream.Initialize(Folder(), -1, 10, -1, "App");
    // The 6th to the 8th pass without a text and get no files. The stream goes straight to the
    // 9th, and the evening write stays in the same file. The files of the 5th exist because
    // Initialize creates them before any write.
    m_clock.Set(FakeClock::At(2014, 3, 9, 8));
    m_stream.Write("a");
    m_clock.Set(FakeClock::At(2014, 3, 9, 20));
    m_stream.Write("b");
    EXPECT_EQ("ab", Content("App2014_03_09-0.log"));
    EXPECT_EQ((std::set<std::string>{"App2014_03_05.seq", "App2014_03_05-0.log", "App2014_03_09.seq",
                                     "App2014_03_09-0.log"}),
              Names());
}

TEST_F(WrappingFiles, RefusedFilesPerDayBreaksTheStream)
{
    // The stream works before the refused calls, so the empty file 0 shows that a failed
    // Initialize also ends the earlier set-up. Later writes are dropped without an error.
    m_stream.Initialize(Folder(), -1, 10, 0, "App");
    for (int filesPerDay : {0, -2}) {
        TestSupport::ExpectRaised<InvalidParameter>([&] { m_stream.Initialize(Folder(), -1, filesPerDay, 0, "App"); });
        m_stream.Write("a");
        m_stream.Write("dropped");
    }
    EXPECT_EQ("", Content("App2014_03_05-0.log"));
    EXPECT_EQ((std::set<std::string>{"App2014_03_05.seq", "App2014_03_05-0.log"}), Names());
}

TEST_F(WrappingFiles, PrefixThatLeadsOutOfTheFolderIsRefused)
{
    // The stream gets a subfolder so that a file made through "../App" would show up in Names().
    std::filesystem::create_directory(m_directory / "inner");
    const std::string inner = Folder() + "inner/";
    m_stream.Initialize(inner, -1, 10, -1, "App");
    // Both kinds of slash are refused anywhere in the prefix, and so are two dots in a row, even
    // inside a name as in "App..old".
    for (const char* prefix : {"../App", "sub/App", "..\\App", "/App", "..", "App..old"}) {
        const auto refused = TestSupport::ExpectRaised<InvalidParameter>([&] { m_stream.Initialize(inner, -1, 10, -1, prefix); });
        // The assertion has to stop the test here, because the next line reads the caught error.
        ASSERT_TRUE(refused) << prefix;
        EXPECT_EQ(std::string("Invalid Parameter: prefix = ") + prefix, refused->what());
        m_stream.Write("dropped");
    }
    EXPECT_EQ((std::set<std::string>{"inner"}), Names());
    EXPECT_EQ("", ReadFile(m_directory / "inner" / "App2014_03_05-0.log"));

    // The same stream recovers with a valid Initialize. Single dots, spaces and parentheses are
    // allowed in a prefix.
    m_stream.Initialize(inner, -1, 10, -1, "App.v2 (x)");
    m_stream.Write("kept");
    EXPECT_EQ("kept", ReadFile(m_directory / "inner" / "App.v2 (x)2014_03_05-0.log"));
}

TEST_F(WrappingFiles, RefusesBadFoldersBeforeTouchingFiles)
{
    // The syntax error is expected here rather than the one for a missing folder, so the syntax is
    // checked first.
    const auto illegal = TestSupport::ExpectRaised<WrappingFileStream::Error_IllegalFolderSyntax>(
        [&] { m_stream.Initialize("C:\\|||junk|||temp\\test", -1, 10, -1, "App"); });
    ASSERT_TRUE(illegal);
    EXPECT_STREQ("Stream folder <C:\\|||junk|||temp\\test> is not a valid path", illegal->what());
    const std::string missing = Folder() + "missing";
    // The absent folder is reported and not created, as the empty listing below confirms.
    const auto absent = TestSupport::ExpectRaised<WrappingFileStream::Error_FolderDoesNotExist>(
        [&] { m_stream.Initialize(missing, -1, 10, -1, "App"); });
    ASSERT_TRUE(absent);
    EXPECT_EQ("The stream folder <" + missing + "> does not exist", std::string(absent->what()));
    EXPECT_TRUE(Names().empty());
}

TEST_F(WrappingFiles, HostFolderWithCharactersWindowsRefusesIsAccepted)
{
    std::filesystem::create_directory(m_directory / "c++");
    m_stream.Initialize(Folder() + "c++/", -1, 10, -1, "App");
    m_stream.Write("x");
    EXPECT_EQ("x", ReadFile(m_directory / "c++" / "App2014_03_05-0.log"));
}

TEST_F(WrappingFiles, SequenceFileThatCannotBeMadeBreaksTheStream)
{
    // A directory under the sequence file's name keeps it from being opened as a file. The log
    // file must not appear either.
    std::filesystem::create_directory(m_directory / "App2014_03_05.seq");
    const auto error = TestSupport::ExpectRaised<WrappingFileStream::Error_CreateSeqFailed>(
        [&] { m_stream.Initialize(Folder(), -1, 10, -1, "App"); });
    ASSERT_TRUE(error);
    EXPECT_EQ("Error opening/creating stream sequence file <" + Folder() + "App2014_03_05.seq>", std::string(error->what()));
    m_stream.Write("dropped");
    EXPECT_FALSE(Exists("App2014_03_05-0.log"));
}

TEST_F(WrappingFiles, FailedWriteRaisesOnceAndThenDrops)
{
    // On Linux, /dev/full opens normally but fails each write for lack of space. Initialize
    // therefore succeeds and the error has to come from Write itself, not from a later flush.
    std::filesystem::create_symlink("/dev/full", m_directory / "App2014_03_05-0.log");
    m_stream.Initialize(Folder(), -1, 10, -1, "App");
    const auto error = TestSupport::ExpectRaised<WrappingFileStream::Error_WriteFailed>([&] { m_stream.Write("x"); });
    ASSERT_TRUE(error);
    EXPECT_EQ("Failed writing wrapping stream file <" + Folder() + "App2014_03_05-0.log>", std::string(error->what()));
    // A second error would escape here and fail the test.
    m_stream.Write("dropped without an error");
}

// Every half hour from just after midnight of a date to the next date: each text lands, in order,
// in file 0 of its own local date. Run under zones with daylight saving, these dates include the
// 23- and 25-hour days.
TEST(WrappingFileStreamDays, EveryTextOfADayLandsInThatDate)
{
    // In 2014 the clocks changed on 9 March and 2 November in the United States, and on 30 March
    // and 26 October in the European Union.
    const int dates[][3] = {{2014, 3, 9}, {2014, 3, 30}, {2014, 10, 26}, {2014, 11, 2}};
    for (const auto& date : dates) {
        TestSupport::TemporaryDirectory directory;
        const Time start = FakeClock::At(date[0], date[1], date[2], 0, 10);
        FakeClock clock(start);
        WrappingFileStream stream;
        stream.Initialize(directory.Path().string(), -1, 10, -1, "");
        std::map<std::string, std::string> expected;
        // The end is 01:00 of the next date, so the texts of 00:10 and 00:40 fall past midnight
        // and force a change of file. Adding 1 to the day is valid because none of the dates ends
        // its month.
        for (Time t = start; t < FakeClock::At(date[0], date[1], date[2] + 1, 1); t += Elapse(30, Elapse::Minutes)) {
            clock.Set(t);
            const std::string text = t.ToString() + "\n";
            stream.Write(text);
            // The name is built from the local date of the text's own time, independently of the
            // stream. Month and day are padded to two digits, as in 2014_03_09-0.log.
            char name[32];
            std::snprintf(name, sizeof name, "%d_%.2d_%.2d-0.log", t.Year(), t.Month(), t.Day());
            expected[name] += text;
        }
        // Comparing whole files catches a text that is missing, out of order or under the wrong
        // date.
        for (const auto& file : expected) {
            EXPECT_EQ(file.second, ReadFile(directory / file.first)) << file.first;
        }
    }
}
