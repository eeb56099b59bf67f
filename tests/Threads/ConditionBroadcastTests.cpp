// ConditionBroadcastTests.cpp - a broadcast whose waiters all leave after it has counted them.
#include "Infrastructure/QorCore/Condition.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "TestSupport/Watchdog.h"
#include "Threads/ConditionProbe.h"

#include <gtest/gtest.h>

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
