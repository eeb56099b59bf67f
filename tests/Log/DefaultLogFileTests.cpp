// DefaultLogFileTests.cpp - "DefaultLog.xml", the records of "DefaultLog.entries" and their roll-over.
#include "DefaultLogFolder.h"
#include "Infrastructure/QorCore/Error.h"
#include "Log/DefaultLogEntriesFile.h"
#include "Log/DefaultLogFiles.h"
#include "Log/DefaultLogService.h"
#include "Log/LogManagerInternals.h"
#include "Platform/SharedFile.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/LogRecorder.h"
#include "WholeRecords.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Qor::Core;
using LogTest::FillerRecord;
using LogTest::WholeRecords;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// Checks the default log from the text of a single record up to the files on disk. EntryText turns
// an entry into a record and must match PrettyEntryText byte for byte. Entries that no handler
// took are appended to DefaultLog.entries, which DefaultLog.xml includes as an external entity, so
// appending leaves the document itself alone. Past a length limit the entries file becomes
// DefaultLog.archive, and a tail that is no whole record is cut off before the next append. When
// the file cannot be written, the record goes to standard error.
const std::string kSeparator = "<!-- " + std::string(72, '=') + "  -->\n\n";

// The entity names the entries file without a folder, so a parser looks for it beside the
// document. The records have no root element of their own; they get one by being expanded inside
// Log.
const char* const kDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "\n"
                              "<!DOCTYPE Log [<!ENTITY entries SYSTEM \"DefaultLog.entries\">]>\n"
                              "\n"
                              "<Log>\n"
                              "  &entries;\n"
                              "</Log>\n";

// The fixed time makes whole records comparable: 45000000 nanoseconds print as ".045". Severity
// comes in as a plain int so that values without a severity name, such as 0 and 7, can be tried
// too.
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
    // Skips the 11 characters of the start tag. Without the check for npos, the sum would wrap
    // round to 10 and the slice would hold unrelated text.
    return start == std::string::npos ? std::string("(none)") : text.substr(start + 11, 23);
}

// Reports failure without touching a file, which sends the roll-over down its copying path.
bool FailRename(const std::string&, const std::string&) { return false; }

// Reports a rename that never happened.
bool ClaimRenamed(const std::string&, const std::string&) { return true; }

// Makes renames fail for as long as the object lives. The hook outlasts a test, so the destructor
// removes it even when an ASSERT leaves the test early; otherwise later tests would run with it.
class RenameFails {
public:
    RenameFails() { Qor::Platform::SetReplaceFileHook(&FailRename); }
    ~RenameFails() { Qor::Platform::SetReplaceFileHook(nullptr); }
};

} // namespace

// Severities 0 and 7 give a start tag without the attribute. The entry whose format is "XML" in
// capitals comes out as escaped text, while the "xml" one has its markup nested in the record as
// elements.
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

// A message with a line end moves off the line of its start tag. Each of its lines is indented by
// four blanks, and the blanks that led the second line in the message are not added to that.
TEST(DefaultLogRecord, MultiLineMessageGetsLinesOfItsOwn)
{
    EXPECT_EQ(Record("<LogEntry Severity=\"Informational\" >", "2014/03/05 08:28:12.045", "App.Part",
                     "  <Message>\n    first\n    second\n  </Message>\n"),
              DefaultLogFiles::EntryText(Entry(5, "first\n   second")));
}

// Bytes that form no valid UTF-8 are each read as one Latin-1 character: E9 is U+00E9 and is
// written as C3 A9. The F4 90 80 80 case is well shaped but lies above U+10FFFF, the last code
// point. The bell character is not allowed in XML 1.0 and becomes "?", while the tab stays.
TEST(DefaultLogRecord, TextThatIsNoUtf8IsWrittenAsLatin1InItsUtf8Form)
{
    // Some literals are split, as in "\x9F""e", because a hex escape takes in every hex digit that
    // follows and would swallow the e.
    struct Case {
        const char* message;
        const char* written;
    } cases[] = {
        {"5 \xB5m \xB1 1\xB0", "5 \xC2\xB5m \xC2\xB1 1\xC2\xB0"}, // the unit symbols
        {"caf\xE9", "caf\xC3\xA9"},
        {"Gr\xC3\xB6\xC3\x9F""e \xE2\x82\xAC \xF0\x9F\x98\x80", "Gr\xC3\xB6\xC3\x9F""e \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"cut \xE2\x82", "cut \xC3\xA2\xC2\x82"},           // a sequence without its end
        {"long \xC0\xAF", "long \xC3\x80\xC2\xAF"},         // an overlong form
        {"half \xED\xA0\x80", "half \xC3\xAD\xC2\xA0\xC2\x80"}, // a surrogate
        {"big \xF4\x90\x80\x80", "big \xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"bell \x07 tab\t", "bell ? tab\t"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Record("<LogEntry Severity=\"Error\" >", "2014/03/05 08:28:12.045", "App.Part",
                         std::string("  <Message>") + c.written + "</Message>\n"),
                  DefaultLogFiles::EntryText(Entry(2, c.message)))
            << c.message;
    }
}

// A lone B5 byte would make the markup unreadable for an XML parser, so the conversion has to
// cover messages that are nested as elements, not just those that are escaped.
TEST(DefaultLogRecord, AlertMarkupThatIsNoUtf8IsConvertedToo)
{
    EXPECT_EQ(Record("<LogEntry Severity=\"Error\" >", "2014/03/05 08:28:12.045", "App.Part",
                     "  <Error>\n    <Message>5 \xC2\xB5m</Message>\n  </Error>\n"),
              DefaultLogFiles::EntryText(Entry(2, "<Error><Message>5 \xB5m</Message></Error>", "xml")));
}

// Entries whose plain text meets every rule of the layout: escapes, line ends, empty fields, texts
// that are no UTF-8, and lengths on both sides of the right margin.
std::vector<QorLogEntry> LayoutCases()
{
    std::vector<QorLogEntry> entries;
    const char* const messages[] = {"", "up", "a<b & \"c\" 'd' >", "caf\xE9 5 \xB5m", "cut \xE2\x82", "bell \x07 cr\r tab\t",
                                    "first\n   second  \n", "\n", "\n\n", "  lead and trail  ", "line\n<b>&amp;\n",
                                    "<Alert/>", "Gr\xC3\xB6\xC3\x9F""e \xE2\x82\xAC", "del \x7F"};
    for (const char* message : messages) {
        // 0 and 7 have no severity name, 1 and 5 do, so each message is laid out under start tags
        // with and without the attribute.
        for (int severity : {0, 1, 5, 7}) {
            entries.push_back(Entry(severity, message));
        }
    }
    for (std::size_t length = 55; length <= 75; ++length) {
        entries.push_back(Entry(2, std::string(length, 'm')));
        // Each "&" is written as the five characters of "&amp;", so this text is again `length`
        // characters long once escaped: length - 10 + 2 * 5. A writer that measured the line
        // before escaping would break it at a different length.
        entries.push_back(Entry(2, std::string(length - 10, 'm') + "&&"));
        QorLogEntry named = Entry(3, "short");
        named.LogName = std::string(length, 'n');
        entries.push_back(named);
    }
    entries.push_back(Entry(2, std::string(5000, 'L')));
    QorLogEntry empty = Entry(4, "");
    empty.LogName = "";
    entries.push_back(empty);
    entries.push_back(Entry(4, "<Alert/>", "XML"));
    entries.push_back(Entry(4, "<Alert><Text>x</Text></Alert>", "xml"));
    // The format says xml but the text does not parse, so both writers must fall back in the same
    // way.
    entries.push_back(Entry(4, "not <markup", "xml"));
    return entries;
}

// PrettyEntryText serves as the reference. A change to a layout rule must show up in both
// functions, or this test fails for the entries it touches.
TEST(DefaultLogRecord, TemplateGivesTheBytesOfThePrettyWriter)
{
    for (const QorLogEntry& entry : LayoutCases()) {
        EXPECT_EQ(DefaultLogFiles::PrettyEntryText(entry), DefaultLogFiles::EntryText(entry))
            << "message \"" << entry.Message << "\", log name \"" << entry.LogName << "\"";
    }
}

class DefaultLogFile : public LogTest::DefaultLogFolder {};

TEST_F(DefaultLogFile, FirstEntryCreatesTheDocumentAndOneRecord)
{
    LogPlain(QorLogInformational, "hello");

    EXPECT_EQ(kDocument, ReadFile(PathOf("DefaultLog.xml")));
    const std::string entries = ReadFile(PathOf("DefaultLog.entries"));
    // The time of logging is not known beforehand, so the stamp is read back from the file; what
    // is checked is its place in the record, not its value.
    EXPECT_EQ(Record("<LogEntry Severity=\"Informational\" >", TimeStampIn(entries), "Test.DefaultLog",
                     "  <Message>hello</Message>\n"),
              entries);
    EXPECT_FALSE(std::filesystem::exists(PathOf("DefaultLog.archive")));
}

TEST_F(DefaultLogFile, ExistingDocumentIsNeverTouched)
{
    // Put there before the first entry, so that the log meets a document it did not make.
    WriteFile(PathOf("DefaultLog.xml"), "not mine");
    LogPlain(QorLogWarning, "first");
    // Makes the second entry open the file again, which gives the log another chance to overwrite
    // the document.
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
    // The separator ends a record, so the text up to and including its first occurrence is exactly
    // the first record.
    EXPECT_EQ(Record("<LogEntry Severity=\"Informational\" >", TimeStampIn(entries), "Test.DefaultLog",
                     "  <Message>entry 0</Message>\n"),
              entries.substr(0, entries.find(kSeparator) + kSeparator.size()));
}

TEST_F(DefaultLogFile, BatchAppendsTheRecordsTheWriterLaysOutOneByOne)
{
    const std::vector<QorLogEntry> cases = LayoutCases();
    const std::deque<QorLogEntry> entries(cases.begin(), cases.end());
    std::string expected;
    for (const QorLogEntry& entry : entries) {
        expected += DefaultLogFiles::PrettyEntryText(entry);
    }
    DefaultLogService service;
    // Serves as both start index and progress mark: LogEntries begins at this entry and leaves it
    // one past the last entry dealt with.
    std::size_t next = 0;
    service.LogEntries(entries, next);

    EXPECT_EQ(entries.size(), next);
    EXPECT_EQ(expected, ReadFile(PathOf("DefaultLog.entries")));
}

// The first call starts at index 1 and writes "first" and "second". The second call starts at 0
// with a handler registered, which takes all three entries, so `next` ends at 3 and the file gains
// nothing.
TEST_F(DefaultLogFile, BatchSkipsTheEntriesBeforeItsStartAndThoseAHandlerTook)
{
    const std::deque<QorLogEntry> entries = {Entry(2, "skipped"), Entry(2, "first"), Entry(2, "second")};
    DefaultLogService service;
    std::size_t next = 1;
    service.LogEntries(entries, next);
    TestSupport::RecordingHandler handler;
    service.RegisterHandler(&handler);
    next = 0;
    service.LogEntries(entries, next);
    // The handler is declared after the service and so destroyed before it; it must be
    // unregistered while it still exists.
    service.UnregisterHandler(&handler);

    EXPECT_EQ(3u, next);
    EXPECT_EQ(3, handler.Calls());
    EXPECT_EQ(DefaultLogFiles::PrettyEntryText(entries[1]) + DefaultLogFiles::PrettyEntryText(entries[2]),
              ReadFile(PathOf("DefaultLog.entries")));
}

TEST_F(DefaultLogFile, WriterThreadAppendsEveryEntryInOrder)
{
    m_manager->SetBufferingMode(true);
    for (int i = 0; i < 2000; ++i) {
        LogPlain(QorLogInformational, "queued " + std::to_string(i));
    }
    // Waits up to 60 seconds for the queued entries to be delivered. Reading the file sooner could
    // miss records still on their way.
    EXPECT_TRUE(LogManagerInternals::WaitUntilDelivered(*m_manager, Elapse(60, Elapse::Seconds)));
    m_manager->SetBufferingMode(false);

    const std::optional<std::vector<std::string>> messages = LogTest::MessagesOfRecords(ReadFile(PathOf("DefaultLog.entries")));
    ASSERT_TRUE(messages.has_value());
    std::vector<std::string> queued;
    // Keeps only messages that start with "queued ", so a record logged from elsewhere cannot
    // upset the count or the order.
    std::copy_if(messages->begin(), messages->end(), std::back_inserter(queued),
                 [](const std::string& message) { return message.rfind("queued ", 0) == 0; });
    ASSERT_EQ(2000u, queued.size());
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ("queued " + std::to_string(i), queued[i]);
    }
}

TEST_F(DefaultLogFile, EntryThatEveryHandlerRefusedReachesTheFile)
{
    // With true the handler counts the call but refuses the entry. Being called is therefore not
    // enough to keep an entry out of the file; a handler has to accept it.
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
    // Not even an empty file may appear: the entries file is created for an entry that needs it,
    // not in advance.
    EXPECT_FALSE(std::filesystem::exists(PathOf("DefaultLog.entries")));
}

TEST_F(DefaultLogFile, ParserReadsEveryRecordThroughTheEntity)
{
    const std::vector<std::string> messages = {"one", "two & three", "<four>"};
    for (const std::string& message : messages) {
        LogPlain(QorLogError, message);
    }

    // XML_PARSE_NOENT makes libxml2 replace the entity reference by its content, so the records
    // become children of the root element. XML_PARSE_NONET forbids network access while it loads.
    xmlDocPtr document = xmlReadFile(PathOf("DefaultLog.xml").c_str(), nullptr, XML_PARSE_NOENT | XML_PARSE_NONET);
    ASSERT_NE(nullptr, document);
    std::vector<std::string> found;
    for (xmlNodePtr entry = xmlDocGetRootElement(document)->children; entry != nullptr; entry = entry->next) {
        // Line ends and separators show up as text and comment nodes between the records.
        if (entry->type != XML_ELEMENT_NODE) {
            continue;
        }
        EXPECT_STREQ("LogEntry", reinterpret_cast<const char*>(entry->name));
        for (xmlNodePtr child = entry->children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST "Message") == 0) {
                // The returned string belongs to the caller and must be freed with xmlFree. Its
                // escapes are already resolved, so "<four>" compares as it was logged.
                xmlChar* text = xmlNodeGetContent(child);
                found.emplace_back(reinterpret_cast<const char*>(text));
                xmlFree(text);
            }
        }
    }
    xmlFreeDoc(document);
    EXPECT_EQ(messages, found);
}

TEST_F(DefaultLogFile, MessagesThatAreNoUtf8LeaveTheDocumentReadable)
{
    const std::vector<std::string> messages = {"5 \xB5m", "\xFF\xFE and \xC3(", "\xC3\xA9t\xC3\xA9"};
    for (const std::string& message : messages) {
        LogPlain(QorLogError, message);
    }
    // C3 needs a continuation byte and "(" is none, so it is taken as Latin-1 U+00C3 and written
    // C3 83. The third message is valid UTF-8 already and must not be converted a second time.
    const std::vector<std::string> read = {"5 \xC2\xB5m", "\xC3\xBF\xC3\xBE and \xC3\x83(", "\xC3\xA9t\xC3\xA9"};
    EXPECT_EQ(read, LogTest::MessagesOfDocument(PathOf("DefaultLog.xml")));
}

// The keys turn into element names, so a character not allowed in a name becomes "_", and a name
// that would start with a digit gets "_" in front. The values keep their characters, "x<y"
// included.
TEST_F(DefaultLogFile, AlertWithKeysThatAreNoNamesLeavesTheDocumentReadable)
{
    LogicError error("keys");
    error.SetData(AlertInfo::sLOG_NAME, "Test.DefaultLog");
    for (const char* key : {"bad key", "x<y", "1abc"}) {
        error.SetData(key, "value of " + std::string(key));
    }
    m_manager->ErrorRaised(error);

    xmlDocPtr document = xmlReadFile(PathOf("DefaultLog.xml").c_str(), nullptr, XML_PARSE_NOENT | XML_PARSE_NONET);
    ASSERT_NE(nullptr, document);
    std::map<std::string, std::string> items;
    for (xmlNodePtr entry = xmlDocGetRootElement(document)->children; entry != nullptr; entry = entry->next) {
        // The loop conditions double as filters: children are visited only below element nodes,
        // and one level down only below an Error element.
        for (xmlNodePtr alert = entry->children; entry->type == XML_ELEMENT_NODE && alert != nullptr; alert = alert->next) {
            for (xmlNodePtr item = alert->children; xmlStrcmp(alert->name, BAD_CAST "Error") == 0 && item != nullptr; item = item->next) {
                xmlChar* text = xmlNodeGetContent(item);
                items[reinterpret_cast<const char*>(item->name)] = reinterpret_cast<const char*>(text);
                xmlFree(text);
            }
        }
    }
    xmlFreeDoc(document);
    EXPECT_EQ("value of bad key", items["bad_key"]);
    EXPECT_EQ("value of x<y", items["x_y"]);
    EXPECT_EQ("value of 1abc", items["_1abc"]);
    EXPECT_EQ("keys", items["Message"]);
}

TEST_F(DefaultLogFile, EntryGoesToStandardErrorWhenTheFolderIsMissing)
{
    const std::string missing = Folder() + "missing/";
    Qor::Core::System::Instance()->SetProcessPath(missing);
    // A file still open in the old folder could go on taking entries. Closing it forces a new
    // open, which fails in the missing folder.
    CloseEntriesFile();
    ::testing::internal::CaptureStderr();
    LogPlain(QorLogAlarm, "lost?");
    const std::string err = ::testing::internal::GetCapturedStderr();

    const std::string warning = "WARNING: Failed to create default log file named: \n" + missing + "DefaultLog.xml\n";
    ASSERT_EQ(warning, err.substr(0, warning.size()));
    // After the warning comes the whole record and nothing else, in the same layout the file would
    // have received.
    const std::string record = err.substr(warning.size());
    EXPECT_EQ(Record("<LogEntry Severity=\"Alarm\" >", TimeStampIn(record), "Test.DefaultLog", "  <Message>lost?</Message>\n"),
              record);
}

TEST_F(DefaultLogFile, FailedWriteSendsTheEntryToStandardError)
{
    // On Linux /dev/full can be opened, but writes to it fail for lack of space. That reaches the
    // failed write rather than the failed open, so the output must hold the record alone, without
    // the warning about creating the log.
    std::filesystem::create_symlink("/dev/full", PathOf("DefaultLog.entries"));
    ::testing::internal::CaptureStderr();
    LogPlain(QorLogAlarm, "disk full");
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(Record("<LogEntry Severity=\"Alarm\" >", TimeStampIn(err), "Test.DefaultLog",
                     "  <Message>disk full</Message>\n"),
              err);
}

// Calls DefaultLogEntriesFile directly, so no service or handler decides whether the text is
// written. The member exists before a test fills the files, so it has to judge their state when it
// writes, not when it is made.
class DefaultEntriesFile : public LogTest::DefaultLogFolder {
protected:
    // Fills the entries file with whole records of `length` bytes in all.
    void FillEntries(std::size_t length) { WriteFile(PathOf("DefaultLog.entries"), WholeRecords(length)); }
    // Throws when the file is missing, which gtest reports as a failure of the test.
    std::uintmax_t LengthOf(const std::string& name) const { return std::filesystem::file_size(PathOf(name)); }

    DefaultLogEntriesFile m_file;
};

TEST_F(DefaultEntriesFile, RollsOverOnlyPastTheLimit)
{
    // Filled to 1399700 bytes, so the next 300 bring the file to exactly 1400000. That is at the
    // limit but not past it, and the older archive must survive.
    FillEntries(DefaultLogEntriesFile::sROLLOVER_LENGTH - 300);
    WriteFile(PathOf("DefaultLog.archive"), "older archive");
    ASSERT_TRUE(m_file.Write(FillerRecord(300)));
    EXPECT_EQ(1400000u, LengthOf("DefaultLog.entries"));
    EXPECT_EQ("older archive", ReadFile(PathOf("DefaultLog.archive")));

    // 201 more bytes make 1400201, which is past the limit. The length is judged after the append,
    // so this record moves to the archive with the rest, replacing the older one, and an empty
    // entries file remains.
    ASSERT_TRUE(m_file.Write(FillerRecord(201)));
    EXPECT_EQ(1400201u, LengthOf("DefaultLog.archive"));
    EXPECT_EQ(0u, LengthOf("DefaultLog.entries"));
    ASSERT_TRUE(m_file.Write(FillerRecord(202)));
    EXPECT_EQ(FillerRecord(202), ReadFile(PathOf("DefaultLog.entries")));
}

TEST_F(DefaultEntriesFile, FileMovedAwayByAnotherProcessIsOpenedAnew)
{
    ASSERT_TRUE(m_file.Write("before "));
    // An open file follows its rename. Unless Write checks that the path still leads to the file
    // it holds, "after" would end up in the archive.
    std::filesystem::rename(PathOf("DefaultLog.entries"), PathOf("DefaultLog.archive"));
    ASSERT_TRUE(m_file.Write("after"));

    EXPECT_EQ("before ", ReadFile(PathOf("DefaultLog.archive")));
    EXPECT_EQ("after", ReadFile(PathOf("DefaultLog.entries")));
}

TEST_F(DefaultEntriesFile, FileReplacedByAnotherIsOpenedAnewAndRepairedByItsOwnLength)
{
    ASSERT_TRUE(m_file.Write(FillerRecord(300)));
    const std::string other = WholeRecords(9000) + "cut sho";
    WriteFile(PathOf("other"), other);
    // The path now leads to a file of 9007 bytes, 9000 of whole records and 7 of "cut sho", while
    // m_file still has the first one of 300 bytes. The cut must be worked out from the new file's
    // own length and content: 7 bytes go, then the 200 are appended.
    std::filesystem::rename(PathOf("other"), PathOf("DefaultLog.entries"));
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(m_file.Write(FillerRecord(200)));
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(WholeRecords(9000) + FillerRecord(200), ReadFile(PathOf("DefaultLog.entries")));
    EXPECT_NE(std::string::npos, err.find("cut from 9007 to 9000 bytes")) << err;
}

TEST_F(DefaultEntriesFile, ArchiveThatCannotBeReplacedKeepsTheEntries)
{
    // A folder that is not empty can neither be replaced by a rename nor be written as a file, so
    // moving and copying both fail.
    std::filesystem::create_directories(PathOf("DefaultLog.archive/inside"));
    FillEntries(DefaultLogEntriesFile::sROLLOVER_LENGTH);
    ASSERT_TRUE(m_file.Write(FillerRecord(204)));
    EXPECT_EQ(1400204u, LengthOf("DefaultLog.entries"));
    ASSERT_TRUE(m_file.Write(FillerRecord(201)));
    // With no archive to move to, the file grows past its limit (1400000 + 204 + 201) instead of
    // losing entries.
    EXPECT_EQ(1400405u, LengthOf("DefaultLog.entries"));
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("DefaultLog.archive/inside")));
}

TEST_F(DefaultEntriesFile, FailedRenameCopiesToTheArchiveAndEmptiesTheFile)
{
    FillEntries(DefaultLogEntriesFile::sROLLOVER_LENGTH);
    // Set after the file was filled, so it affects only what m_file does from here on.
    RenameFails failing;
    ASSERT_TRUE(m_file.Write(FillerRecord(204)));

    EXPECT_EQ(1400204u, LengthOf("DefaultLog.archive"));
    // The first 1400000 bytes are the filling, so the rest is the record just written; it must be
    // part of the copy before the entries file is emptied.
    EXPECT_EQ(FillerRecord(204), ReadFile(PathOf("DefaultLog.archive")).substr(1400000));
    EXPECT_EQ(0u, LengthOf("DefaultLog.entries"));
    ASSERT_TRUE(m_file.Write(FillerRecord(202)));
    EXPECT_EQ(FillerRecord(202), ReadFile(PathOf("DefaultLog.entries")));
}

TEST_F(DefaultEntriesFile, RenameThatLeavesTheFileInPlaceFailsTheAssertion)
{
    FillEntries(DefaultLogEntriesFile::sROLLOVER_LENGTH);
    TestSupport::DebugCapture debug;
    // The hook claims success while the file stays where it was, so the check that the path is
    // free after a rename has to fire. The record was appended before that, which is why Write
    // still returns true.
    Qor::Platform::SetReplaceFileHook(&ClaimRenamed);
    const bool written = m_file.Write(FillerRecord(204));
    // Removed by hand before the checks, so that no later test runs with the false rename.
    Qor::Platform::SetReplaceFileHook(nullptr);

    EXPECT_TRUE(written);
    EXPECT_TRUE(debug.ReportedAssertion("!m_PathName.Exists()")) << debug.Text();
}

TEST_F(DefaultEntriesFile, TailThatIsNoWholeRecordIsCutOffBeforeTheNextAppend)
{
    const std::string whole = WholeRecords(9000);
    const std::string end = DefaultLogFiles::sRECORD_END;
    const std::string next = FillerRecord(200);
    // A record that lacks just its last byte, 299 of 300, is dropped whole rather than mended. In
    // the column 0 case "x" takes the place of the first character of the record end, which must
    // then no longer count as one. The 200000 bytes of "x" make the search for the last record end
    // go back further than one block.
    struct Case {
        const char* what;
        std::string content;
        std::string kept;
    } cases[] = {
        {"whole records", whole, whole},
        {"a record cut short", whole + FillerRecord(3000).substr(0, 2500), whole},
        {"a record without its empty line", whole + FillerRecord(300).substr(0, 299), whole},
        {"a separator not at column 0", whole + "x" + end.substr(1), whole},
        {"no whole record", FillerRecord(3000).substr(0, 2999), ""},
        {"a tail longer than a block", whole + std::string(200000, 'x'), whole},
    };
    for (const Case& c : cases) {
        // The same m_file serves all the cases, so the content changes behind its back between
        // writes and has to be examined anew each time.
        WriteFile(PathOf("DefaultLog.entries"), c.content);
        ::testing::internal::CaptureStderr();
        const bool written = m_file.Write(next);
        const std::string err = ::testing::internal::GetCapturedStderr();

        EXPECT_TRUE(written) << c.what;
        EXPECT_EQ(c.kept + next, ReadFile(PathOf("DefaultLog.entries"))) << c.what;
        const std::string warning = "WARNING: Default log file did not end with a whole record; cut from " +
                                    std::to_string(c.content.size()) + " to " + std::to_string(c.kept.size()) +
                                    " bytes: \n" + PathOf("DefaultLog.entries") + "\n";
        // Nothing may be printed when nothing is cut. Otherwise the warning gives both lengths,
        // for the record cut short "from 11500 to 9000".
        EXPECT_EQ(c.kept == c.content ? "" : warning, err) << c.what;
    }
}

TEST_F(DefaultEntriesFile, FailedWriteIsReported)
{
    std::filesystem::create_symlink("/dev/full", PathOf("DefaultLog.entries"));
    // Opening succeeds here, so the result has to come from the write itself; the caller needs it
    // to send the record to standard error.
    EXPECT_FALSE(m_file.Write("text"));
}

TEST_F(DefaultEntriesFile, CannotOpenInAMissingFolder)
{
    Qor::Core::System::Instance()->SetProcessPath(Folder() + "missing/");
    EXPECT_FALSE(m_file.Write("text"));
    // A failed open must leave the object closed, not holding a useless file.
    EXPECT_FALSE(m_file.IsOpen());
}

TEST_F(DefaultEntriesFile, WithoutAnyMutexTheFileStillRollsOver)
{
    std::string folder = Folder();
    for (int level = 0; level < 3; ++level) {
        // Adds 3 * 101 = 303 characters to the path, while each folder name stays short enough to
        // be created. The ASSERT below confirms that no valid mutex comes of so long a path.
        folder += std::string(100, 'd') + "/";
    }
    std::filesystem::create_directories(folder);
    ASSERT_FALSE(LogFileMutex(folder + "DefaultLog.entries").IsValid());
    Qor::Core::System::Instance()->SetProcessPath(folder);
    WriteFile(folder + "DefaultLog.entries", WholeRecords(DefaultLogEntriesFile::sROLLOVER_LENGTH));

    // Without a mutex Write must neither fail nor skip the roll-over: 1400000 + 204 bytes move to
    // the archive as usual.
    ASSERT_TRUE(m_file.Write(FillerRecord(204)));
    EXPECT_EQ(1400204u, std::filesystem::file_size(folder + "DefaultLog.archive"));
    EXPECT_EQ(0u, std::filesystem::file_size(folder + "DefaultLog.entries"));
}
