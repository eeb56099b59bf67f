// RaisedEntryTests.cpp - the "Error Raised" log entry: its text is the error's XML as it stood at
// the raise, however late the writer thread builds it and whatever the catch block changes.
#include "AlertTestSupport.h"

#include "Frame/Globals.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/XMLWriter.h"
#include "TestSupport/LogRecorder.h"

#include <map>
#include <mutex>
#include <sstream>
#include <thread>

using namespace AlertTest;

namespace {

const char* const kPath = "Qor.Core.Tests.RaisedEntry";

// An error whose call stack is given, as a debug-help provider would capture it.
class StackedError : public InvalidParameter {
public:
    explicit StackedError(int value) : InvalidParameter("depth", value) {}
    ContextStackPtr CreateCallStack() override
    {
        ContextStackPtr frames(new ContextStack);
        CodeContext inner("inner.cpp", 10, "", "Inner", "void Inner()");
        inner.SetVariable("count", 3);
        inner.SetVariable("name", "<a&b>");
        frames->push_back(inner);
        frames->push_back(CodeContext("outer.cpp", 20, "", "Outer", "void Outer()"));
        return frames;
    }
    void Throw() override { throw StackedError(*this); }
};

// The text of the entry the way the log manager always built it: the error's XML at the raise.
std::string RaiseTimeText(const AlertInfo& alert)
{
    std::ostringstream text;
    XMLWriter writer;
    alert.ToXML(writer, text, "Error Raised");
    return text.str();
}

// Keeps the raise-time text of every error raised while it lives, by its message; safe on several
// raising threads.
class RaiseTimeTexts : public AlertListener {
public:
    RaiseTimeTexts() { AlertManager::Instance()->AddAlertListener(*this); }
    ~RaiseTimeTexts() override { AlertManager::Instance()->RemoveAlertListener(*this); }

    void ErrorRaised(Error& error) override
    {
        std::string text = RaiseTimeText(error);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_texts[error.GetData(AlertInfo::sMESSAGE)].push_back(std::move(text));
    }
    std::vector<std::string> Of(const std::string& message) const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_texts.find(message);
        return it == m_texts.end() ? std::vector<std::string>() : it->second;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<std::string>> m_texts;
};

// The messages of the "Error Raised" entries of the path against the texts kept at their raises.
void ExpectRaiseTimeTexts(const std::vector<QorLogEntry>& entries, const RaiseTimeTexts& texts, std::size_t expected)
{
    std::map<std::string, std::size_t> seen;
    std::size_t raised = 0;
    for (const QorLogEntry& entry : entries) {
        if (entry.Format != "xml") {
            continue;
        }
        ++raised;
        const std::string::size_type start = entry.Message.find("<Message>");
        ASSERT_NE(start, std::string::npos) << entry.Message;
        const std::string::size_type end = entry.Message.find("</Message>", start);
        const std::string message = entry.Message.substr(start + 9, end - start - 9);
        const std::vector<std::string> kept = texts.Of(message);
        const std::size_t index = seen[message]++;
        ASSERT_LT(index, kept.size()) << message;
        EXPECT_EQ(entry.Message, kept[index]);
    }
    EXPECT_EQ(raised, expected);
}

class RaisedEntryTest : public ::testing::Test {
protected:
    TestSupport::RecordingHandler handler;
    TestSupport::HandlerScope scope{handler};
    RaiseTimeTexts texts;
};

// Raises `error` and changes the caught error the way a catch block may.
template <class E> void RaiseAndChange(E error)
{
    try {
        error.RaiseError(QOR_CODE_CONTEXT(), kPath);
    } catch (E& caught) {
        caught.SetData(AlertInfo::sMESSAGE, caught.GetData(AlertInfo::sMESSAGE) + " (changed)");
        caught.SetData("Late", "set in the catch block");
        caught.PushContext(CodeContext("catch.cpp", 1));
    }
}

} // namespace

TEST_F(RaisedEntryTest, TheEntryHoldsTheTextOfTheErrorAtItsRaise)
{
    const std::size_t raises = 4;
    for (const bool buffered : {true, false}) {
        LogManager::Instance()->SetBufferingMode(buffered);
        RaiseAndChange(InvalidParameter("plain", buffered));
        RaiseAndChange(StackedError(buffered));
        InvalidParameter withData("data", buffered);
        withData.SetData("bad key", "a < b & c > \"d\"");
        withData.SetData("1abc", "");
        RaiseAndChange(withData);
        BasicCriticalError critical;
        critical.SetData(AlertInfo::sMESSAGE, std::string("critical ") + (buffered ? "1" : "0"));
        RaiseAndChange(critical);
    }
    LogManager::Instance()->SetBufferingMode(true);
    const std::vector<QorLogEntry> entries = handler.EntriesOf(kPath);
    ExpectRaiseTimeTexts(entries, texts, 2 * raises);
    for (const QorLogEntry& entry : entries) {
        if (entry.Format != "xml") {
            continue;
        }
        EXPECT_EQ(entry.Message.find("changed"), std::string::npos) << entry.Message;
        EXPECT_EQ(entry.Severity, entry.Message.find("critical") == std::string::npos ? QorLogError : QorLogAlarm);
    }
}

TEST_F(RaisedEntryTest, EntriesComeInTheOrderOfTheRaisesAndHandlings)
{
    for (int i = 0; i < 3; ++i) {
        RaiseAndChange(InvalidParameter("order", i));
    }
    const std::vector<QorLogEntry> entries = handler.EntriesOf(kPath);
    ASSERT_EQ(entries.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        const std::string message = "Invalid Parameter: order = " + std::to_string(i);
        EXPECT_EQ(entries[2 * i].Message, texts.Of(message).at(0));
        EXPECT_EQ(entries[2 * i + 1].Message, "Error Handled: " + message + " (changed)");
    }
}

namespace {

// Raises a second error from inside the handling of the first.
class RaisingHandler : public ErrorHandler {
public:
    bool Handle(Error& error) override
    {
        error.SetData("Handled", "by the raising handler");
        RaiseAndChange(InvalidParameter("inner", 1));
        return true;
    }
    void HandledByPrior(Error&) override {}
    void HandledByLatter(Error&) override {}
};

} // namespace

TEST_F(RaisedEntryTest, ARaiseFromAHandlerHasItsOwnRaiseTimeText)
{
    const boost::shared_ptr<ErrorHandler> raising(new RaisingHandler);
    AlertManager::Instance()->AddErrorHandler<BasicError>(raising);
    BasicError outer;
    outer.RaiseError(QOR_CODE_CONTEXT(), kPath, true);
    AlertManager::Instance()->RemoveErrorHandler<BasicError>(raising);
    const std::vector<QorLogEntry> entries = handler.EntriesOf(kPath);
    ExpectRaiseTimeTexts(entries, texts, 2);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].Message.find("by the raising handler"), std::string::npos) << "set after the raise";
}

// Under ThreadSanitizer: the writer builds the texts while the raising threads change their errors.
TEST_F(RaisedEntryTest, EightRaisingThreadsEachGetTheirRaiseTimeTexts)
{
    const int threads = 8;
    const int raises = 25;
    std::vector<std::thread> raisers;
    for (int t = 0; t < threads; ++t) {
        raisers.emplace_back([t] {
            for (int i = 0; i < raises; ++i) {
                if (i % 5 == 0) {
                    RaiseAndChange(StackedError(t * 1000 + i));
                } else {
                    RaiseAndChange(InvalidParameter("thread", t * 1000 + i));
                }
            }
        });
    }
    for (std::thread& raiser : raisers) {
        raiser.join();
    }
    ExpectRaiseTimeTexts(handler.EntriesOf(kPath), texts, threads * raises);
}

TEST_F(RaisedEntryTest, EntriesQueuedWhenAManagerShutsDownGetTheirRaiseTimeTexts)
{
    TestSupport::RecordingHandler own;
    {
        Global<LogManager> global("RaisedEntryShutdown"); // a manager of this test's own
        global.Get()->RegisterHandler(&own);
        for (int i = 0; i < 20; ++i) {
            RaiseAndChange(StackedError(i));
        }
        global.Get()->Shutdown();
    }
    ExpectRaiseTimeTexts(own.EntriesOf(kPath), texts, 20);
}
