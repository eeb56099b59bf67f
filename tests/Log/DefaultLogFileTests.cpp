// DefaultLogFileTests.cpp - "DefaultLog.xml", the records of "DefaultLog.entries" and their roll-over.
#include "DefaultLogFolder.h"
#include "Log/DefaultLogEntriesFile.h"
#include "Log/DefaultLogFiles.h"
#include "Platform/SharedFile.h"
#include "TestSupport/LogRecorder.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Qor::Core;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

const std::string kSeparator = "<!-- " + std::string(72, '=') + "  -->\n\n";

const char* const kDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "\n"
                              "<!DOCTYPE Log [<!ENTITY entries SYSTEM \"DefaultLog.entries\">]>\n"
                              "\n"
                              "<Log>\n"
                              "  &entries;\n"
                              "</Log>\n";

QorLogEntry Entry(int severity, const std::string& message, const std::string& format = "plain")
{
    QorLogEntry entry;
    entry.TimeStamp = Time(3, 5, 2014, Elapse(8, 28, 12, 45000000));
    entry.Severity = static_cast<QorLogSeverityEnum>(severity);
    entry.Message = message;
    entry.LogName = "App.Part";
    entry.Format = format;
    return entry;
}

// A record as the pretty-printing layout gives it: one child per line, two blanks deep, a short
// element on the line of its start tag, and the end tag followed by its own line end.
std::string Record(const std::string& startTag, const std::string& timeStamp, const std::string& logName,
                   const std::string& content)
{
    return startTag + "\n  <TimeStamp>" + timeStamp + "</TimeStamp>\n  <LogName>" + logName + "</LogName>\n" + content +
           "</LogEntry>\n\n" + kSeparator;
}

// The text of the first TimeStamp element (the formatter's rules give it 23 characters).
std::string TimeStampIn(const std::string& text)
{
    const std::string::size_type start = text.find("<TimeStamp>");
    return start == std::string::npos ? std::string("(none)") : text.substr(start + 11, 23);
}

bool FailRename(const std::string&, const std::string&) { return false; }

class RenameFails {
public:
    RenameFails() { Qor::Platform::SetReplaceFileHook(&FailRename); }
    ~RenameFails() { Qor::Platform::SetReplaceFileHook(nullptr); }
};

} // namespace

TEST(DefaultLogRecord, LaysOutEachKindOfEntry)
{
    const std::string stamp = "2014/03/05 08:28:12.045";
    struct Case {
        QorLogEntry entry;
        std::string expected;
    } cases[] = {
        {Entry(1, "up"), Record("<LogEntry Severity=\"Alarm\" >", stamp, "App.Part", "  <Message>up</Message>\n")},
        {Entry(6, "up"), Record("<LogEntry Severity=\"Verbose\" >", stamp, "App.Part", "  <Message>up</Message>\n")},
        {Entry(0, "up"), Record("<LogEntry>", stamp, "App.Part", "  <Message>up</Message>\n")},
        {Entry(7, "up"), Record("<LogEntry>", stamp, "App.Part", "  <Message>up</Message>\n")},
        {Entry(2, "a<b & \"c\" 'd' >"),
         Record("<LogEntry Severity=\"Error\" >", stamp, "App.Part",
                "  <Message>a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;</Message>\n")},
        {Entry(3, "<Alert/>", "XML"),
         Record("<LogEntry Severity=\"Warning\" >", stamp, "App.Part", "  <Message>&lt;Alert/&gt;</Message>\n")},
        // The markup is re-indented into the record.
        {Entry(4, "<Alert><Text>x</Text></Alert>", "xml"),
         Record("<LogEntry Severity=\"Debug\" >", stamp, "App.Part", "  <Alert>\n    <Text>x</Text>\n  </Alert>\n")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, DefaultLogFiles::EntryText(c.entry)) << "severity " << c.entry.Severity;
    }
}

TEST(DefaultLogRecord, MultiLineMessageGetsLinesOfItsOwn)
{
    EXPECT_EQ(Record("<LogEntry Severity=\"Informational\" >", "2014/03/05 08:28:12.045", "App.Part",
                     "  <Message>\n    first\n    second\n  </Message>\n"),
              DefaultLogFiles::EntryText(Entry(5, "first\n   second")));
}

class DefaultLogFile : public LogTest::DefaultLogFolder {};

TEST_F(DefaultLogFile, FirstEntryCreatesTheDocumentAndOneRecord)
{
    LogPlain(QorLogInformational, "hello");

    EXPECT_EQ(kDocument, ReadFile(PathOf("DefaultLog.xml")));
    const std::string entries = ReadFile(PathOf("DefaultLog.entries"));
    EXPECT_EQ(Record("<LogEntry Severity=\"Informational\" >", TimeStampIn(entries), "Test.DefaultLog",
                     "  <Message>hello</Message>\n"),
              entries);
    EXPECT_FALSE(std::filesystem::exists(PathOf("DefaultLog.archive")));
}

TEST_F(DefaultLogFile, ExistingDocumentIsNeverTouched)
{
    WriteFile(PathOf("DefaultLog.xml"), "not mine");
    LogPlain(QorLogWarning, "first");
    CloseEntriesFile();
    LogPlain(QorLogWarning, "second");

    EXPECT_EQ("not mine", ReadFile(PathOf("DefaultLog.xml")));
    const std::string entries = ReadFile(PathOf("DefaultLog.entries"));
    EXPECT_NE(std::string::npos, entries.find("<Message>first</Message>"));
    EXPECT_NE(std::string::npos, entries.find("<Message>second</Message>"));
}

TEST_F(DefaultLogFile, EveryEntryWithoutAHandlerReachesTheFile)
{
    for (int i = 0; i <= 1000; ++i) {
        LogPlain(QorLogInformational, "entry " + std::to_string(i));
    }
    const std::string entries = ReadFile(PathOf("DefaultLog.entries"));
    EXPECT_NE(std::string::npos, entries.find("<Message>entry 0</Message>"));
    EXPECT_NE(std::string::npos, entries.find("<Message>entry 1000</Message>"));
    EXPECT_EQ(Record("<LogEntry Severity=\"Informational\" >", TimeStampIn(entries), "Test.DefaultLog",
                     "  <Message>entry 0</Message>\n"),
              entries.substr(0, entries.find(kSeparator) + kSeparator.size()));
}

TEST_F(DefaultLogFile, EntryThatEveryHandlerRefusedReachesTheFile)
{
    TestSupport::RecordingHandler failing(true);
    m_manager->RegisterHandler(&failing);
    LogPlain(QorLogError, "refused");
    m_manager->UnregisterHandler(&failing);
    EXPECT_EQ(1, failing.Calls());
    EXPECT_NE(std::string::npos, ReadFile(PathOf("DefaultLog.entries")).find("<Message>refused</Message>"));
}

TEST_F(DefaultLogFile, EntryTakenByAHandlerStaysOutOfTheFile)
{
    TestSupport::RecordingHandler handler;
    {
        TestSupport::HandlerScope registered(handler);
        LogPlain(QorLogError, "handled");
    }
    EXPECT_EQ(1u, handler.EntriesOf("Test.DefaultLog").size());
    EXPECT_FALSE(std::filesystem::exists(PathOf("DefaultLog.entries")));
}

TEST_F(DefaultLogFile, ParserReadsEveryRecordThroughTheEntity)
{
    const std::vector<std::string> messages = {"one", "two & three", "<four>"};
    for (const std::string& message : messages) {
        LogPlain(QorLogError, message);
    }

    xmlDocPtr document = xmlReadFile(PathOf("DefaultLog.xml").c_str(), nullptr, XML_PARSE_NOENT | XML_PARSE_NONET);
    ASSERT_NE(nullptr, document);
    std::vector<std::string> found;
    for (xmlNodePtr entry = xmlDocGetRootElement(document)->children; entry != nullptr; entry = entry->next) {
        if (entry->type != XML_ELEMENT_NODE) {
            continue;
        }
        EXPECT_STREQ("LogEntry", reinterpret_cast<const char*>(entry->name));
        for (xmlNodePtr child = entry->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST "Message") == 0) {
                xmlChar* text = xmlNodeGetContent(child);
                found.emplace_back(reinterpret_cast<const char*>(text));
                xmlFree(text);
            }
        }
    }
    xmlFreeDoc(document);
    EXPECT_EQ(messages, found);
}

TEST_F(DefaultLogFile, EntryGoesToStandardErrorWhenTheFolderIsMissing)
{
    const std::string missing = Folder() + "missing/";
    Qor::Core::System::Instance()->SetProcessPath(missing);
    CloseEntriesFile();
    ::testing::internal::CaptureStderr();
    LogPlain(QorLogAlarm, "lost?");
    const std::string err = ::testing::internal::GetCapturedStderr();

    const std::string warning = "WARNING: Failed to create default log file named: \n" + missing + "DefaultLog.xml\n";
    ASSERT_EQ(warning, err.substr(0, warning.size()));
    const std::string record = err.substr(warning.size());
    EXPECT_EQ(Record("<LogEntry Severity=\"Alarm\" >", TimeStampIn(record), "Test.DefaultLog", "  <Message>lost?</Message>\n"),
              record);
}

TEST_F(DefaultLogFile, FailedWriteSendsTheEntryToStandardError)
{
    std::filesystem::create_symlink("/dev/full", PathOf("DefaultLog.entries"));
    ::testing::internal::CaptureStderr();
    LogPlain(QorLogAlarm, "disk full");
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(Record("<LogEntry Severity=\"Alarm\" >", TimeStampIn(err), "Test.DefaultLog",
                     "  <Message>disk full</Message>\n"),
              err);
}

class DefaultEntriesFile : public LogTest::DefaultLogFolder {
protected:
    // Fills the entries file to `length` bytes.
    void FillEntries(std::size_t length) { WriteFile(PathOf("DefaultLog.entries"), std::string(length, 'x')); }
    std::uintmax_t LengthOf(const std::string& name) const { return std::filesystem::file_size(PathOf(name)); }

    DefaultLogEntriesFile m_file;
};

TEST_F(DefaultEntriesFile, RollsOverOnlyPastTheLimit)
{
    FillEntries(DefaultLogEntriesFile::sROLLOVER_LENGTH - 3);
    WriteFile(PathOf("DefaultLog.archive"), "older archive");
    ASSERT_TRUE(m_file.Write("abc"));
    EXPECT_EQ(1400000u, LengthOf("DefaultLog.entries"));
    EXPECT_EQ("older archive", ReadFile(PathOf("DefaultLog.archive")));

    ASSERT_TRUE(m_file.Write("d"));
    EXPECT_EQ(1400001u, LengthOf("DefaultLog.archive"));
    EXPECT_EQ(0u, LengthOf("DefaultLog.entries"));
    ASSERT_TRUE(m_file.Write("next"));
    EXPECT_EQ("next", ReadFile(PathOf("DefaultLog.entries")));
}

TEST_F(DefaultEntriesFile, FileMovedAwayByAnotherProcessIsOpenedAnew)
{
    ASSERT_TRUE(m_file.Write("before "));
    std::filesystem::rename(PathOf("DefaultLog.entries"), PathOf("DefaultLog.archive"));
    ASSERT_TRUE(m_file.Write("after"));

    EXPECT_EQ("before ", ReadFile(PathOf("DefaultLog.archive")));
    EXPECT_EQ("after", ReadFile(PathOf("DefaultLog.entries")));
}

TEST_F(DefaultEntriesFile, ArchiveThatCannotBeReplacedKeepsTheEntries)
{
    std::filesystem::create_directories(PathOf("DefaultLog.archive/inside"));
    FillEntries(DefaultLogEntriesFile::sROLLOVER_LENGTH);
    ASSERT_TRUE(m_file.Write("kept"));
    EXPECT_EQ(1400004u, LengthOf("DefaultLog.entries"));
    ASSERT_TRUE(m_file.Write("!"));
    EXPECT_EQ(1400005u, LengthOf("DefaultLog.entries"));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("DefaultLog.archive/inside")));
}

TEST_F(DefaultEntriesFile, FailedRenameCopiesToTheArchiveAndEmptiesTheFile)
{
    FillEntries(DefaultLogEntriesFile::sROLLOVER_LENGTH);
    RenameFails failing;
    ASSERT_TRUE(m_file.Write("last"));

    EXPECT_EQ(1400004u, LengthOf("DefaultLog.archive"));
    EXPECT_EQ("last", ReadFile(PathOf("DefaultLog.archive")).substr(1400000));
    EXPECT_EQ(0u, LengthOf("DefaultLog.entries"));
    ASSERT_TRUE(m_file.Write("next"));
    EXPECT_EQ("next", ReadFile(PathOf("DefaultLog.entries")));
}

TEST_F(DefaultEntriesFile, FailedWriteIsReported)
{
    std::filesystem::create_symlink("/dev/full", PathOf("DefaultLog.entries"));
    EXPECT_FALSE(m_file.Write("text"));
}

TEST_F(DefaultEntriesFile, CannotOpenInAMissingFolder)
{
    Qor::Core::System::Instance()->SetProcessPath(Folder() + "missing/");
    EXPECT_FALSE(m_file.Write("text"));
    EXPECT_FALSE(m_file.IsOpen());
}

TEST_F(DefaultEntriesFile, WithoutAnyMutexTheFileStillRollsOver)
{
    std::string folder = Folder();
    for (int level = 0; level < 3; ++level) {
        folder += std::string(100, 'd') + "/";
    }
    std::filesystem::create_directories(folder);
    ASSERT_FALSE(LogFileMutex(folder + "DefaultLog.entries").IsValid());
    Qor::Core::System::Instance()->SetProcessPath(folder);
    WriteFile(folder + "DefaultLog.entries", std::string(DefaultLogEntriesFile::sROLLOVER_LENGTH, 'x'));

    ASSERT_TRUE(m_file.Write("past"));
    EXPECT_EQ(1400004u, std::filesystem::file_size(folder + "DefaultLog.archive"));
    EXPECT_EQ(0u, std::filesystem::file_size(folder + "DefaultLog.entries"));
}
