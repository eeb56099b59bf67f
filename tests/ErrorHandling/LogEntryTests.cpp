// LogEntryTests.cpp - the log entries the log manager makes of alerts, and logged assertions.
#include "AlertTestSupport.h"

#include "Frame/Globals.h"
#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Platform/UpwardCalls.h"
#include "TestSupport/DebugCapture.h"
#include "TestSupport/LogRecorder.h"
#include "TestSupport/SubstitutedProvider.h"
#include "TestSupport/Texts.h"

using namespace AlertTest;
using TestSupport::Contains;

namespace {

// Tests what reaches the log when alerts are raised, handled or left uncaught, and when assertions
// fail. The fixture attaches a recording handler to the global log manager, and the tests read
// back the entries under the log name the alert was raised with. Alerts arrive because the log
// manager is told of them after the client listeners. Failed assertions go to whichever log is
// published as the LogSink, and the last test puts a CountingLog in its place.
QOR_WARNING_CLASS(LoggedWarning, "Logged %1%");
// Formatting turns the doubled percent sign into a single one, so the finished message holds a
// bare "%" that a second formatting would misread.
QOR_ERROR_CLASS(PercentError, LogicError, AlertInfo::eERROR, "100%% sure %1%");

class AlertLogTest : public ::testing::Test {
protected:
    TestSupport::RecordingHandler handler;
    // Refers to handler, so it must be declared after it: members are built in this order and
    // destroyed in reverse.
    TestSupport::HandlerScope scope{handler};
    LogManager& logs = *LogManager::Instance();
};

} // namespace

TEST_F(AlertLogTest, RaisedAndHandledErrorsAreLoggedWhateverTheLoggersMask)
{
    // Each row has its own log name, so the entries of one raise cannot be counted for the other.
    const struct {
        bool critical;
        QorLogSeverityEnum severity;
        const char* message;
        const char* path;
    } cases[] = {{true, QorLogAlarm, "Critical Error", "Qor.Tests.Alerts.Critical"},
                 {false, QorLogError, "Basic Error", "Qor.Tests.Alerts.Plain"}};
    for (const auto& item : cases) {
        const std::string path = item.path;
        // A mask of 0 lets no severity through, so the two entries found below show that errors do
        // not depend on it.
        logs.SetSeverityFilters(path, 0);
        try {
            if (item.critical) {
                BasicCriticalError().RaiseError(QOR_CODE_CONTEXT(), path, false);
            } else {
                BasicError().RaiseError(QOR_CODE_CONTEXT(), path, false);
            }
        } catch (const BasicError&) {
        }
        // The caught error has been destroyed here, so both entries exist: the raise as XML, then
        // the handling as plain text.
        const std::vector<QorLogEntry> entries = handler.EntriesOf(path);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].Severity, item.severity);
        EXPECT_EQ(entries[0].Format, "xml");
        EXPECT_TRUE(Contains(entries[0].Message, "<Circumstance>Error Raised</Circumstance>")) << entries[0].Message;
        EXPECT_TRUE(Contains(entries[0].Message, std::string("<Message>") + item.message + "</Message>"));
        EXPECT_EQ(entries[1].Severity, item.severity);
        EXPECT_EQ(entries[1].Format, "plain");
        EXPECT_EQ(entries[1].Message, std::string("Error Handled: ") + item.message);
    }
}

TEST_F(AlertLogTest, MessageIsNotFormattedAgain)
{
    EXPECT_TRUE(RaiseThrows(PercentError("%s%d"), false));
    const std::vector<QorLogEntry> entries = handler.EntriesOf("Qor.Core.Tests.Alerts");
    ASSERT_EQ(entries.size(), 2u);
    // The argument "%s%d" comes through untouched, and "100%%" has been reduced exactly once.
    EXPECT_EQ(entries[1].Message, "Error Handled: 100% sure %s%d");
}

TEST_F(AlertLogTest, WarningsAreLoggedOnlyWhenTheirLoggerLetsWarningsThrough)
{
    const std::string quiet = "Qor.Tests.Alerts.Quiet";
    const std::string loud = "Qor.Tests.Alerts.Loud";
    // Clears just the warning bit of the default mask. The loud logger keeps its defaults, so the
    // difference between the two comes from this bit.
    logs.SetSeverityFilters(quiet, Logger::sDEFAULT_SEVERITY_FILTERS & ~(1u << QorLogWarning));
    LoggedWarning(1).RaiseWarning(QOR_CODE_CONTEXT(), quiet);
    LoggedWarning(2).RaiseWarning(QOR_CODE_CONTEXT(), loud);
    EXPECT_TRUE(handler.EntriesOf(quiet).empty());
    const std::vector<QorLogEntry> entries = handler.EntriesOf(loud);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Severity, QorLogWarning);
    EXPECT_EQ(entries[0].Format, "xml");
    EXPECT_TRUE(Contains(entries[0].Message, "<Message>Logged 2</Message>"));
    // Entries for errors name a circumstance such as "Error Raised"; those for warnings have none.
    EXPECT_FALSE(Contains(entries[0].Message, "<Circumstance>"));
    EXPECT_TRUE(logs.Exists(loud)) << "the warning's logger was created";
}

TEST_F(AlertLogTest, UncaughtFatalErrorIsLoggedAsXML)
{
    BasicCriticalError error;
    // The error is never raised here, so the log name that a raise would supply is set by hand.
    error.SetData(AlertInfo::sLOG_NAME, "Qor.Tests.Alerts.Fatal");
    // Called directly on the log manager, so the entry can be checked without the process having
    // to die.
    logs.UncaughtFatalError(error, "/tmp/unused/");
    const std::vector<QorLogEntry> entries = handler.EntriesOf("Qor.Tests.Alerts.Fatal");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Severity, QorLogAlarm);
    EXPECT_TRUE(Contains(entries[0].Message, "<Circumstance>Uncaught Fatal Error</Circumstance>"));
}

TEST_F(AlertLogTest, LogManagerIsToldAfterClientListenersAndBeforeTheManager)
{
    RegisteredListener client;
    // A start value that the check below refuses, so the test also fails if the callback never
    // runs.
    std::size_t loggedWhenClientWasTold = 99;
    client.onEvent = [&](const char*, AlertInfo&) { loggedWhenClientWasTold = handler.EntriesOf("Qor.Core.Tests.Alerts").size(); };
    // The callback finds no entry, yet one exists once the raise is over, so the log manager was
    // told after the client.
    Raise(LoggedWarning(3));
    EXPECT_EQ(loggedWhenClientWasTold, 0u);
    EXPECT_EQ(handler.EntriesOf("Qor.Core.Tests.Alerts").size(), 1u);
}

TEST_F(AlertLogTest, AssertionsReportTheirTextAndTheLoggingFormLogsTheFailure)
{
    // Takes the debug text that both assertion forms write, so that it can be compared below.
    const TestSupport::DebugCapture capture;
    const CodeContext context("a.cpp", 12);
    EXPECT_FALSE(AssertFailed("x > 0", context));
    EXPECT_FALSE(LogAssertFailed("y < 1", context));
    EXPECT_EQ(capture.Text(), "a.cpp(12): Failed Assertion(x > 0)\na.cpp(12): Failed Assertion(y < 1)\n");
    const std::vector<QorLogEntry> entries = handler.EntriesOf("");
    ASSERT_EQ(entries.size(), 1u) << "only the logging form logs, under the failure's empty log name";
    // The assertion text is escaped for XML, so "<" becomes "&lt;".
    EXPECT_TRUE(Contains(entries[0].Message, "<Message>y &lt; 1</Message>")) << entries[0].Message;
    EXPECT_TRUE(Contains(entries[0].Message, "<Circumstance>Error Raised</Circumstance>"));
}

TEST_F(AlertLogTest, FailedAssertionsReachTheRegisteredManagerAlsoAfterAManagerOfATestsOwn)
{
    const TestSupport::DebugCapture capture;
    {
        // A second log manager that lives only for this block. It must not take the assertions
        // over while it exists, nor leave them without a log when it is destroyed; both entries
        // have to reach the handler attached to the global manager.
        Global<LogManager> own("AssertLogOwnManager");
        // If this were the global manager itself, the test would prove nothing.
        ASSERT_NE(own.Get(), &logs);
        LogAssertFailed("while own", CodeContext("a.cpp", 1));
    }
    LogAssertFailed("after own", CodeContext("a.cpp", 2));
    const std::vector<QorLogEntry> entries = handler.EntriesOf("");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(Contains(entries[0].Message, "<Message>while own</Message>")) << entries[0].Message;
    EXPECT_TRUE(Contains(entries[1].Message, "<Message>after own</Message>")) << entries[1].Message;
}

namespace {

// Counts the failures logged through it.
class CountingLog : public Qor::Platform::LogSink {
public:
    int raised = 0;
    std::string raisedMessage;

    void WriteLine(const std::string&, const std::string&) override {}
    void ErrorRaised(Error& error) override
    {
        ++raised;
        // Keeps the text of the latest failure only, as a copy that does not depend on the error
        // living on.
        raisedMessage = error.what();
    }
    void StopBuffering() override {}
};

} // namespace

TEST(AssertLog, LogAssertFailedReachesOnlyThePublishedLog)
{
    const TestSupport::DebugCapture capture;
    // Declared outside the block so that it outlives the substitution that points to it and can be
    // read afterwards.
    CountingLog stand;
    {
        const TestSupport::SubstitutedProvider<Qor::Platform::LogSink> substitute(&stand);
        LogAssertFailed("a", CodeContext("a.cpp", 1));
        LogAssertFailed("b", CodeContext("a.cpp", 2));
    }
    // The substitution has ended, so this failure goes elsewhere: the count stays at 2 and the
    // last message is still "b".
    LogAssertFailed("c", CodeContext("a.cpp", 3));
    EXPECT_EQ(stand.raised, 2);
    EXPECT_EQ(stand.raisedMessage, "b");
}
