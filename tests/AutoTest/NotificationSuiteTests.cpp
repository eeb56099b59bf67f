// NotificationSuiteTests.cpp - the notification suite's failing listener: a raised access violation
// where the thread translates structured exceptions, the platform's own exception elsewhere.
#include "AutoTest/TEST_Notifications.h"
#include "FrameworkProbes.h"
#include "Infrastructure/QorCore/SEHError.h"
#include "Platform/FaultHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using Qor::Core::NotificationSupport;

namespace {

// Also keeps the message of each access violation raised.
class FaultRecorder : public FrameworkProbes::AlertRecorder {
public:
    // Kept besides the base class's list of all raised errors, so a test can count the access
    // violations alone.
    std::vector<std::string> accessViolations;

    void ErrorRaised(Qor::Core::Error& error) override
    {
        // The base version must still run, as it fills the general list that this override would
        // otherwise leave empty.
        AlertRecorder::ErrorRaised(error);
        if (dynamic_cast<MSWindows::AccessViolation*>(&error) != nullptr) {
            accessViolations.push_back(error.GetData(Qor::Core::AlertInfo::sMESSAGE));
        }
    }

    // The messages of the warnings raised under the notification source's log name.
    std::vector<std::string> ListenerWarnings() const
    {
        std::vector<std::string> messages;
        for (const Entry& warning : warnings) {
            // Warnings from other sources reach the recorder as well, so they are filtered out by
            // log name here.
            if (warning.logName == "Qor.Core.NotificationSupport") {
                messages.push_back(warning.message);
            }
        }
        return messages;
    }
};

// How often each listener counted the event, copied out because the listeners are gone once the
// broadcast function returns.
struct Counts {
    int first;
    int failing;
    int last;
};

// Broadcasts Event1 to three listeners of which the middle one fails, on the calling thread.
Counts BroadcastPastAFailingListener()
{
    NotificationSupport source;
    TestListener first, failing, last;
    source.AddListener(first);
    source.AddListener(failing);
    source.AddListener(last);
    // Makes the middle listener fault on the event. Its place between two sound ones shows whether
    // the broadcast goes on after a failure.
    failing.m_bFaultOnEvent1 = true;
    Event1 event;
    source.Broadcast(event);
    return {first.m_iEvent1Count, failing.m_iEvent1Count, last.m_iEvent1Count};
}

void ExpectOnlyTheFailingListenerMissed(const Counts& counts)
{
    EXPECT_EQ(counts.first, 1);
    // The fault strikes before the listener counts the event, so its count stays 0.
    EXPECT_EQ(counts.failing, 0);
    EXPECT_EQ(counts.last, 1);
}

} // namespace

TEST(NotificationSuiteEvent1, OnATranslatingThreadTheFaultIsARaisedAccessViolation)
{
    // Translation is set per thread. Without it on this one, the rest of the test would examine
    // the wrong case.
    ASSERT_NE(Qor::Platform::CurrentSETranslator(), nullptr) << "the thread that loaded the library translates";
    FaultRecorder recorder;
    ExpectOnlyTheFailingListenerMissed(BroadcastPastAFailingListener());
    ASSERT_EQ(recorder.accessViolations.size(), 1u);
    // A search that starts and must match at position 0 is a test for a prefix. What follows "from
    // " is left open.
    EXPECT_EQ(recorder.accessViolations[0].rfind("Illegal read from virtual address 0 from ", 0), 0u)
        << recorder.accessViolations[0];
    // Exactly one warning is expected, and it carries the text of the raised error.
    EXPECT_EQ(recorder.ListenerWarnings(),
              std::vector<std::string>{"Listener threw error during notification: " + recorder.accessViolations[0]});
}

TEST(NotificationSuiteEvent1, OnAThreadWithoutTranslationTheFaultIsAnUnknownError)
{
    FaultRecorder recorder;
    // Starts as true, so the assertion after the join fails unless the new thread really stored a
    // false.
    bool translates = true;
    Counts counts = {};
    std::thread other([&] {
        translates = Qor::Platform::CurrentSETranslator() != nullptr;
        counts = BroadcastPastAFailingListener();
    });
    // The flag and the counts are written by the other thread, so they may be read only after this
    // join.
    other.join();
    ASSERT_FALSE(translates);
    ExpectOnlyTheFailingListenerMissed(counts);
    EXPECT_TRUE(recorder.accessViolations.empty());
    // The listener's fault is not one of the library's errors here, so the warning has no message
    // to quote and uses a fixed text.
    EXPECT_EQ(recorder.ListenerWarnings(),
              std::vector<std::string>{"Listener threw error during notification: Unknown Error"});
}
