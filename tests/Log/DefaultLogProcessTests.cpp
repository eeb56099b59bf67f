// DefaultLogProcessTests.cpp - processes appending to one folder's default log files at once.
#include "DefaultLogFolder.h"

#include "Log/DefaultLogEntriesFile.h"
#include "TestSupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <map>
#include <string>
#include <vector>

using TestSupport::ChildProcess;
using TestSupport::ChildResult;
using TestSupport::ReadFile;

namespace {

class DefaultLogProcesses : public LogTest::DefaultLogFolder {
protected:
    ChildResult RunProbe(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), DEFAULT_LOG_PROBE);
        return ChildProcess(arguments).Run();
    }
};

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
        ASSERT_TRUE(text.compare(at, 9, "<LogEntry") == 0 && next != std::string::npos) << "not a whole record at offset " << at;
        if (text.substr(at, next - at).find("<LogName>Probe.Append</LogName>") == std::string::npos) {
            at = next + separator.size();
            continue;
        }
        const std::string::size_type message = at + head.size() + 23 + middle.size();
        const std::string::size_type end = text.find(tail, message);
        ASSERT_TRUE(text.compare(at, head.size(), head) == 0 && text.compare(message - middle.size(), middle.size(), middle) == 0 &&
                    end != std::string::npos)
            << "not a whole record at offset " << at;
        const std::string body = text.substr(message, end - message);
        const std::string::size_type padding = body.find("-p");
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
        children.push_back(std::async(std::launch::async, [this, id] {
            return RunProbe({"append", Folder(), std::to_string(id), std::to_string(kEntries), "1500"});
        }));
    }
    for (std::future<ChildResult>& child : children) {
        const ChildResult result = child.get();
        ASSERT_TRUE(result.Exited(0)) << result;
    }

    const std::string archive = ReadFile(PathOf("DefaultLog.archive"));
    const std::string entries = ReadFile(PathOf("DefaultLog.entries"));
    EXPECT_GT(archive.size(), 1400000u);
    EXPECT_LE(entries.size(), 1400000u);
    std::map<std::string, int> counts;
    CountRecords(archive, counts);
    CountRecords(entries, counts);
    for (int id = 0; id < kProcesses; ++id) {
        for (int n = 0; n < kEntries; ++n) {
            const std::string message = std::to_string(id) + "-" + std::to_string(n);
            EXPECT_EQ(1, counts[message]) << message;
        }
    }
    EXPECT_EQ(static_cast<std::size_t>(kProcesses * kEntries), counts.size());
}

TEST_F(DefaultLogProcesses, DeadHolderOfTheMutexStallsNobody)
{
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
    TestSupport::WriteFile(PathOf("DefaultLog.entries"), std::string(DefaultLogEntriesFile::sROLLOVER_LENGTH, 'x'));
    std::future<ChildResult> holder = std::async(std::launch::async, [this] { return RunProbe({"hold-until", Folder()}); });
    for (int waited = 0; !std::filesystem::exists(PathOf("held")) && waited < 60000; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(PathOf("held")));

    DefaultLogEntriesFile file;
    const bool written = file.Write("without the mutex");
    TestSupport::WriteFile(PathOf("release"), "");
    const ChildResult result = holder.get();

    EXPECT_TRUE(result.Exited(0)) << result;
    EXPECT_TRUE(written);
    EXPECT_FALSE(std::filesystem::exists(PathOf("DefaultLog.archive")));
    EXPECT_EQ(DefaultLogEntriesFile::sROLLOVER_LENGTH + 17, static_cast<Qor::Core::int64>(std::filesystem::file_size(PathOf("DefaultLog.entries"))));
}
