// DefaultLogProcessTests.cpp - processes appending to one folder's default log files at once.
#include "DefaultLogFolder.h"

#include "Log/DefaultLogEntriesFile.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Watchdog.h"
#include "WholeRecords.h"
#include "WriterMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using TestSupport::ChildProcess;
using TestSupport::ChildResult;
using TestSupport::ReadFile;

namespace {

// Runs a probe program as separate child processes on the fixture's temporary folder and then
// judges the default log files they leave there. RunProbe hands back a finished child's result, so
// tests that need processes at the same moment call it through std::async. Exit codes are checked
// before the files are read, because the contents prove little after a failed child. CountRecords
// compares text with the exact record layout, while the later tests rely on the parsing helpers of
// LogTest and look at messages only.
class DefaultLogProcesses : public LogTest::DefaultLogFolder {
protected:
    ChildResult RunProbe(std::vector<std::string> arguments) const
    {
        // The program comes first in the list; the vector is taken by value, so this changes only
        // the local copy.
        arguments.insert(arguments.begin(), DEFAULT_LOG_PROBE);
        return ChildProcess(arguments).Run();
    }

    // Runs write() in this process while a child process holds the entries file's mutex, so that
    // its wait times out; what write() returned.
    template <class Write> bool WhileAnotherProcessHoldsTheMutex(Write write)
    {
        // RunProbe returns only with the child's result, so it needs its own thread: the child has
        // to be alive while write() runs here.
        std::future<ChildResult> holder = std::async(std::launch::async, [this] { return RunProbe({"hold-until", Folder()}); });
        const bool held = TestSupport::BecomesTrue([this] { return std::filesystem::exists(PathOf("held")); });
        // If "held" does not appear, && skips write(), since a write without a holder would test
        // something else.
        const bool written = held && write();
        // Written even when the child was not seen holding, and before get(), which blocks until
        // the child has ended.
        TestSupport::WriteFile(PathOf("release"), "");
        const ChildResult result = holder.get();
        EXPECT_TRUE(held);
        EXPECT_TRUE(result.Exited(0)) << result;
        return written;
    }
};

std::string Trimmed(const std::string& text)
{
    const std::string::size_type first = text.find_first_not_of(" \n");
    // Both positions are inclusive, hence the + 1: in "  ab\n" they are 2 and 3, which gives
    // length 2. Text of only spaces and newlines has no first position and gives an empty string.
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

// Counts the messages of the appenders' records in `text`; fails on any text that is not a whole
// record. Records of other loggers (the start-up's own) are whole records and are skipped.
void CountRecords(const std::string& text, std::map<std::string, int>& counts)
{
    const std::string head = "<LogEntry Severity=\"Informational\" >\n  <TimeStamp>";
    const std::string middle = "</TimeStamp>\n  <LogName>Probe.Append</LogName>\n  <Message>\n    ";
    const std::string separator = "</LogEntry>\n\n<!-- " + std::string(72, '=') + "  -->\n\n";
    const std::string tail = "\n  </Message>\n" + separator;
    std::string::size_type at = 0;
    while (at < text.size()) {
        const std::string::size_type next = text.find(separator, at);
        // A failed ASSERT leaves only this function; the caller goes on with the counts gathered
        // so far.
        ASSERT_TRUE(text.compare(at, 9, "<LogEntry") == 0 && next != std::string::npos) << "not a whole record at offset " << at;
        if (text.substr(at, next - at).find("<LogName>Probe.Append</LogName>") == std::string::npos) {
            at = next + separator.size();
            continue;
        }
        // The 23 characters are the time stamp between head and middle. Its text is not checked,
        // but any other width shifts the middle and fails the comparison below.
        const std::string::size_type message = at + head.size() + 23 + middle.size();
        const std::string::size_type end = text.find(tail, message);
        ASSERT_TRUE(text.compare(at, head.size(), head) == 0 && text.compare(message - middle.size(), middle.size(), middle) == 0 &&
                    end != std::string::npos)
            << "not a whole record at offset " << at;
        const std::string body = text.substr(message, end - message);
        const std::string::size_type padding = body.find("-p");
        // A record without its own tail would make the body run on into the next record; the
        // demand for nothing but "p" after "-p" catches that. The key is what precedes the
        // padding: "2-17-ppp" counts as "2-17".
        ASSERT_TRUE(padding != std::string::npos && body.find_first_not_of('p', padding + 2) == std::string::npos)
            << "not a whole message at offset " << at;
        ++counts[body.substr(0, padding)];
        at = end + tail.size();
    }
}

} // namespace

TEST_F(DefaultLogProcesses, FourAppendersAcrossOneRolloverLeaveEveryRecordOnce)
{
    const int kProcesses = 4;
    const int kEntries = 300; // about 2 MB in all: one roll-over, not two
    std::vector<std::future<ChildResult>> children;
    for (int id = 0; id < kProcesses; ++id) {
        // With std::launch::async the children overlap; deferred calls would run one after another
        // in the get() loop. The id is captured by value because the loop changes it.
        children.push_back(std::async(std::launch::async, [this, id] {
            return RunProbe({"append", Folder(), std::to_string(id), std::to_string(kEntries), "1500"});
        }));
    }
    for (std::future<ChildResult>& child : children) {
        const ChildResult result = child.get();
        // Leaving early is possible here: the remaining futures come from std::async, so their
        // destructors wait for the children before TearDown runs.
        ASSERT_TRUE(result.Exited(0)) << result;
    }

    const std::string archive = ReadFile(PathOf("DefaultLog.archive"));
    const std::string entries = ReadFile(PathOf("DefaultLog.entries"));
    EXPECT_GT(archive.size(), 1400000u);
    EXPECT_LE(entries.size(), 1400000u);
    // One map serves both files, so a record present in the archive and in the entries counts as 2
    // and fails.
    std::map<std::string, int> counts;
    CountRecords(archive, counts);
    CountRecords(entries, counts);
    for (int id = 0; id < kProcesses; ++id) {
        for (int n = 0; n < kEntries; ++n) {
            const std::string message = std::to_string(id) + "-" + std::to_string(n);
            EXPECT_EQ(1, counts[message]) << message;
        }
    }
    // The loop above has inserted a zero for any missing message, so the map holds at least 1200
    // keys; a larger size means a message that no appender was asked for.
    EXPECT_EQ(static_cast<std::size_t>(kProcesses * kEntries), counts.size());
}

TEST_F(DefaultLogProcesses, DeadHolderOfTheMutexStallsNobody)
{
    // The child has ended by the time this returns, so the entry below is logged after its death.
    const ChildResult holder = RunProbe({"hold", Folder()});
    ASSERT_TRUE(holder.Exited(0)) << holder;
    ASSERT_EQ("held\n", holder.out);

    LogPlain(QorLogWarning, "after the holder died");

    EXPECT_NE(std::string::npos, ReadFile(PathOf("DefaultLog.entries")).find("<Message>after the holder died</Message>"));
    const ChildResult next = RunProbe({"try", Folder()});
    EXPECT_TRUE(next.Exited(0)) << next;
}

TEST_F(DefaultLogProcesses, WriterThatTimedOutAppendsButNeverRollsOver)
{
    TestSupport::WriteFile(PathOf("DefaultLog.entries"), LogTest::WholeRecords(DefaultLogEntriesFile::sROLLOVER_LENGTH));
    DefaultLogEntriesFile file;
    EXPECT_TRUE(WhileAnotherProcessHoldsTheMutex([&file] { return file.Write("without the mutex"); }));

    EXPECT_FALSE(std::filesystem::exists(PathOf("DefaultLog.archive")));
    // The 17 bytes are the length of "without the mutex": the text was appended as given, to a
    // file already at the roll-over length.
    EXPECT_EQ(DefaultLogEntriesFile::sROLLOVER_LENGTH + 17, static_cast<Qor::Core::int64>(std::filesystem::file_size(PathOf("DefaultLog.entries"))));
}

TEST_F(DefaultLogProcesses, WriterThatTimedOutNeverCutsTheFile)
{
    // The file ends in the first 200 characters of a 300-character record. While another process
    // holds the mutex, such an end could be a record still being written, so it has to stay.
    const std::string torn = LogTest::WholeRecords(5000) + LogTest::FillerRecord(300).substr(0, 200);
    TestSupport::WriteFile(PathOf("DefaultLog.entries"), torn);
    DefaultLogEntriesFile file;
    const std::string record = LogTest::FillerRecord(300);
    EXPECT_TRUE(WhileAnotherProcessHoldsTheMutex([&] { return file.Write(record); }));

    EXPECT_EQ(torn + record, ReadFile(PathOf("DefaultLog.entries")));
}

TEST_F(DefaultLogProcesses, FullDiskLeavesOnlyWholeRecords)
{
    const ChildResult run = RunProbe({"full-disk", Folder()});
    ASSERT_TRUE(run.Exited(0)) << run;

    EXPECT_NE(std::string::npos, run.err.find(std::string(2000, 't'))) << "the entry that did not fit goes to standard error";
    const auto messages = LogTest::MessagesOfRecords(ReadFile(PathOf("DefaultLog.entries")));
    ASSERT_TRUE(messages);
    std::vector<std::string> mine;
    for (const std::string& message : *messages) {
        // Records with other messages are ignored. Anything containing "ttt" is kept, so that even
        // a fragment of the entry that did not fit breaks the comparison, which also fixes the
        // order.
        if (message == "first" || message == "second" || message == "fourth" || message.find("ttt") != std::string::npos) {
            mine.push_back(message);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"first", "second", "fourth"}), mine);
}

// Four writers append while one of them, in turn, is killed every 200 ms. Every file must parse,
// every entry of a writer that was not killed must be there once, and no entry twice. From a
// survivor's first entry on, at most seven writers log (the three it outlived and the four last),
// each its 25 entries of at most about 6 KB: less than the 1400000 bytes a roll-over keeps, so no
// entry of a survivor can have been rolled away.
TEST_F(DefaultLogProcesses, KilledAppendersLeaveOnlyWholeRecords)
{
    const ChildResult run = RunProbe({"kill-run", Folder(), "10"});
    ASSERT_TRUE(run.Exited(0)) << run;

    std::set<int> survivors;
    int killed = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        int id = -1;
        if (std::sscanf(line.c_str(), "survivor %d", &id) == 1) {
            survivors.insert(id);
        }
        killed += std::sscanf(line.c_str(), "killed %d", &id) == 1 ? 1 : 0;
    }
    // Without a single kill the checks below would pass without testing anything.
    EXPECT_GT(killed, 0);
    ASSERT_EQ(4u, survivors.size()) << run.out;

    ASSERT_TRUE(LogTest::MessagesOfDocument(PathOf("DefaultLog.xml"))) << "DefaultLog.xml does not parse";
    std::vector<std::string> messages;
    for (const char* name : {"DefaultLog.archive", "DefaultLog.entries"}) {
        // The archive exists only after a roll-over, so its absence is no failure.
        if (std::filesystem::exists(PathOf(name))) {
            const auto read = LogTest::MessagesOfRecords(ReadFile(PathOf(name)));
            ASSERT_TRUE(read) << name << " does not parse";
            messages.insert(messages.end(), read->begin(), read->end());
        }
    }
    std::map<std::pair<int, int>, int> counts;
    for (const std::string& message : messages) {
        int id = -1;
        int n = -1;
        // The result is 2 once both numbers are read, even if the second "-" is missing; the
        // comparison with the full expected message is what exposes a shortened text.
        if (std::sscanf(Trimmed(message).c_str(), "%d-%d-", &id, &n) == 2) {
            EXPECT_EQ(LogTest::WriterMessage(id, n), Trimmed(message));
            ++counts[{id, n}];
        }
    }
    for (const auto& count : counts) {
        // The map holds only entries that were found, so this detects duplicates, those of killed
        // writers included. Missing entries matter for survivors alone and are checked next.
        EXPECT_EQ(1, count.second) << "entry " << count.first.second << " of writer " << count.first.first;
    }
    for (int id : survivors) {
        for (int n = 0; n < LogTest::kEntriesPerWriter; ++n) {
            EXPECT_EQ(1u, counts.count({id, n})) << "entry " << n << " of writer " << id;
        }
    }
}
