// NotificationTests.cpp - listener lists: order, registration, detaching from either side, failures.
#include "Infrastructure/QorCore/Notification.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace Qor::Core;

namespace {

// Records the names of the listeners it reached, in order.
class Probe : public NotificationListener {
public:
    // The log is held by reference and shared by several probes, so the string must outlive each
    // probe that writes to it.
    Probe(std::string name, std::string& log) : m_name(std::move(name)), m_log(log) {}
    ~Probe() override = default;

    // Optional reaction to a notification. While it is empty, Told only records the name.
    std::function<void(Probe&)> onNotify;
    int added = 0;
    int removedHooks = 0;

    // The name is logged before the hook runs, so a listener that throws or removes itself in the
    // hook still shows up in the log for that broadcast.
    void Told()
    {
        m_log += m_name;
        if (onNotify) {
            onNotify(*this);
        }
    }
    // Counts the call, then forwards to the base version so that the listener's own bookkeeping
    // still takes place. The tests read the counter to see that a repeated AddListener does not
    // get this far a second time.
    void AddNotificationSource(NotificationSupport& source) override
    {
        ++added;
        NotificationListener::AddNotificationSource(source);
    }

protected:
    // Counts how often this listener is told that it was detached, whichever side caused it.
    void NotificationSourceIsRemoved(const NotificationSupport&) override { ++removedHooks; }

private:
    std::string m_name;
    std::string& m_log;
};

// Carries the broadcast to the probes. The counter rises once per listener reached, so it stays 0
// when a source has none.
class Tell : public Notification {
public:
    int calls = 0;
    void Notify(NotificationListener& listener) override
    {
        ++calls;
        // The cast is unchecked, so this notification may only be broadcast to sources whose
        // listeners are all Probe objects.
        static_cast<Probe&>(listener).Told();
    }
};

struct NotificationSupportTest : ::testing::Test {
    // Must stay declared before the probes: members are built in declaration order and destroyed
    // in reverse, so the string exists for as long as they refer to it.
    std::string log;
    Probe a{"A", log}, b{"B", log}, c{"C", log};
};

} // namespace

TEST_F(NotificationSupportTest, BroadcastOrderFollowsTheSourceOrder)
{
    const struct {
        NotificationSupport::ENotificationOrder order;
        const char* expected;
    } cases[] = {
        {NotificationSupport::eINSERTION_ORDER, "ABC"},
        {NotificationSupport::eREVERSE_ORDER, "CBA"},
        {static_cast<NotificationSupport::ENotificationOrder>(7), "ABC"},
    };
    for (const auto& item : cases) {
        // A new source for each order. It dies at the end of the round and lets go of the probes,
        // which the next round registers again.
        NotificationSupport source(item.order);
        source.AddListener(a);
        source.AddListener(b);
        source.AddListener(c);
        Tell tell;
        log.clear();
        source.Broadcast(tell);
        EXPECT_EQ(log, item.expected) << "order " << item.order;
    }
}

// The second AddListener(a) changes nothing: one entry, one AddNotificationSource call and a
// single "A" in the log. Removing b, which was never added, does not call its hook.
TEST_F(NotificationSupportTest, AddingTwiceKeepsOneEntryAndRemovingAnAbsentListenerDoesNothing)
{
    NotificationSupport source;
    source.AddListener(a);
    source.AddListener(a);
    EXPECT_EQ(source.GetNumListeners(), 1);
    EXPECT_EQ(a.added, 1);
    source.RemoveListener(b);
    EXPECT_EQ(b.removedHooks, 0);
    EXPECT_EQ(source.GetNumListeners(), 1);
    Tell tell;
    source.Broadcast(tell);
    EXPECT_EQ(log, "A");
}

TEST_F(NotificationSupportTest, EmptySourceNeverCallsNotify)
{
    NotificationSupport source;
    Tell tell;
    source.Broadcast(tell);
    EXPECT_EQ(tell.calls, 0);
    EXPECT_FALSE(source.HasListeners());
}

// The first broadcast logs "ABC" although b leaves while it is being told, and c is not skipped
// because of the shorter list. The second logs "AC".
TEST_F(NotificationSupportTest, SelfRemovalInsideTheHandlerIsToldThisTimeNotTheNext)
{
    NotificationSupport source;
    source.AddListener(a);
    source.AddListener(b);
    source.AddListener(c);
    b.onNotify = [&source](Probe& self) { source.RemoveListener(self); };
    Tell tell;
    source.Broadcast(tell);
    EXPECT_EQ(log, "ABC");
    EXPECT_EQ(source.GetNumListeners(), 2);
    EXPECT_EQ(b.removedHooks, 1);
    log.clear();
    source.Broadcast(tell);
    EXPECT_EQ(log, "AC");
}

// While a is being told, c is removed and b is added. The running broadcast still reaches c and
// not b, giving "AC"; the next one works from the changed list and gives "AB".
TEST_F(NotificationSupportTest, RemovingAnotherDuringABroadcastKeepsThatBroadcastAndAddingWaitsForTheNext)
{
    NotificationSupport source;
    source.AddListener(a);
    source.AddListener(c);
    a.onNotify = [&](Probe&) {
        source.RemoveListener(c);
        source.AddListener(b);
    };
    Tell tell;
    source.Broadcast(tell);
    EXPECT_EQ(log, "AC");
    // The hook is cleared so that the second broadcast does not change the list again.
    a.onNotify = nullptr;
    log.clear();
    source.Broadcast(tell);
    EXPECT_EQ(log, "AB");
}

// One listener throws an int and the next a standard exception, so the broadcast has to contain
// exceptions of any type, not just those derived from std::exception, for c to be reached.
TEST_F(NotificationSupportTest, ThrowingListenerDoesNotStopTheBroadcast)
{
    NotificationSupport source;
    source.AddListener(a);
    source.AddListener(b);
    source.AddListener(c);
    a.onNotify = [](Probe&) { throw 42; };
    b.onNotify = [](Probe&) { throw std::runtime_error("std"); };
    Tell tell;
    EXPECT_NO_THROW(source.Broadcast(tell));
    EXPECT_EQ(log, "ABC");
}

TEST_F(NotificationSupportTest, DestroyedSourceCallsEachListenersHookOnce)
{
    {
        // The inner scope destroys the source while the fixture's probes are still alive, so their
        // counters can be read afterwards.
        NotificationSupport source;
        source.AddListener(a);
        source.AddListener(b);
    }
    EXPECT_EQ(a.removedHooks, 1);
    EXPECT_EQ(b.removedHooks, 1);
    // The listeners no longer know the source: their destruction must not reach it.
}

TEST(NotificationListenerLife, DestroyedListenerLeavesEverySource)
{
    std::string log;
    NotificationSupport first, second;
    Probe stays("S", log);
    {
        // This probe is registered with both sources and dies first. Each source must drop its
        // entry, going from 2 listeners to 1, or the broadcasts below would call a destroyed
        // object.
        Probe gone("G", log);
        for (NotificationSupport* source : {&first, &second}) {
            source->AddListener(stays);
            source->AddListener(gone);
        }
        EXPECT_EQ(first.GetNumListeners(), 2);
    }
    EXPECT_EQ(first.GetNumListeners(), 1);
    EXPECT_EQ(second.GetNumListeners(), 1);
    Tell tell;
    first.Broadcast(tell);
    second.Broadcast(tell);
    EXPECT_EQ(log, "SS");
}

TEST_F(NotificationSupportTest, RemoveAllListenersDetachesEachInOrder)
{
    NotificationSupport source;
    source.AddListener(a);
    source.AddListener(b);
    // The source lives on after this call, so the hooks counted below come from the removal itself
    // and not from its destructor.
    source.RemoveAllListeners();
    EXPECT_EQ(source.GetNumListeners(), 0);
    EXPECT_EQ(a.removedHooks, 1);
    EXPECT_EQ(b.removedHooks, 1);
    Tell tell;
    source.Broadcast(tell);
    EXPECT_EQ(tell.calls, 0);
}
