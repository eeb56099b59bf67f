// ConditionBroadcastTests.cpp - broadcasts whose waiters leave after they were counted, and a
// broadcaster that is cancelled inside its broadcast.
#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Lock.h"
#include "TestSupport/Watchdog.h"
#include "Threads/ConditionProbe.h"
#include "Threads/UnboundedWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <thread>
#include <vector>

using namespace Qor::Core;

namespace {

Condition* g_condition = nullptr;

// Bounded wait for the number of threads inside a wait of the condition.
bool WaitForWaiters(const Condition& condition, std::uint32_t count)
{
    return TestSupport::BecomesTrue([&condition, count] { return ConditionWaiterCount(condition) == count; });
}

// Holds the broadcast between counting its waiters and acting on the count until they have left.
void LetTheWaitersLeave() { WaitForWaiters(*g_condition, 0); }

} // namespace

TEST(ConditionBroadcast, WaitersThatLeaveAfterTheyWereCountedDoNotHangIt)
{
    Condition condition(true);
    g_condition = &condition;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&condition] {
            condition.Lock(Elapse(60, Elapse::Seconds));
            condition.TimedWait(Elapse(200, Elapse::Milliseconds));
            condition.Unlock();
        });
    }
    ASSERT_TRUE(WaitForWaiters(condition, 2));
    condition.Lock(Elapse(60, Elapse::Seconds));
    SetBroadcastProbe(&LetTheWaitersLeave);
    TestSupport::FinishWithin([&condition] { condition.Broadcast(); }, "Broadcast");
    SetBroadcastProbe(nullptr);
    condition.Unlock();
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(ConditionWaiterCount(condition), 0u);
}

namespace {

// Threads that each wait once on the condition; counted as woken when their wait returns.
class OneShotWaiters {
public:
    OneShotWaiters(Condition& condition, int count) : m_condition(condition)
    {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this] {
                const Lock lock(m_condition, UnboundedWait());
                m_condition.Wait();
                ++m_woken;
            });
        }
        m_waiting = WaitForWaiters(condition, static_cast<std::uint32_t>(count));
    }
    // Wakes the waiters that are left, so that a failed test still ends.
    ~OneShotWaiters()
    {
        TestSupport::FinishWithin(
            [this] {
                while (m_woken.load() != static_cast<int>(m_threads.size())) {
                    const Lock lock(m_condition, UnboundedWait());
                    m_condition.Broadcast();
                }
            },
            "the waiters left");
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    bool Waiting() const { return m_waiting; }
    bool AllWoken() const
    {
        return TestSupport::BecomesTrue([this] { return m_woken.load() == static_cast<int>(m_threads.size()); });
    }

private:
    Condition& m_condition;
    std::vector<std::thread> m_threads;
    std::atomic<int> m_woken{0};
    bool m_waiting = false;
};

struct CancelledBroadcaster {
    Condition* condition;
    std::atomic<bool> broadcastReturned{false};
};

// Broadcasts with its own cancellation pending, so that the cancellation meets the broadcast's
// wait for its waiters.
void* BroadcastWhileCancelled(void* argument)
{
    CancelledBroadcaster& broadcaster = *static_cast<CancelledBroadcaster*>(argument);
    const Lock lock(*broadcaster.condition, UnboundedWait());
    pthread_cancel(pthread_self());
    broadcaster.condition->Broadcast();
    broadcaster.broadcastReturned = true;
    return nullptr;
}

} // namespace

TEST(ConditionBroadcast, BroadcasterCancelledInsideItStillEndsItsPass)
{
    constexpr int kWaiters = 8;
    Condition condition(true);
    {
        const OneShotWaiters first(condition, kWaiters);
        ASSERT_TRUE(first.Waiting());
        CancelledBroadcaster broadcaster{&condition};
        pthread_t thread;
        ASSERT_EQ(0, pthread_create(&thread, nullptr, &BroadcastWhileCancelled, &broadcaster));
        ASSERT_EQ(0, pthread_join(thread, nullptr));
        EXPECT_TRUE(broadcaster.broadcastReturned.load());
        EXPECT_TRUE(first.AllWoken());
    }
    const OneShotWaiters second(condition, kWaiters);
    ASSERT_TRUE(second.Waiting());
    {
        const Lock lock(condition, UnboundedWait());
        TestSupport::FinishWithin([&condition] { condition.Broadcast(); }, "Broadcast");
    }
    EXPECT_TRUE(second.AllWoken());
}
