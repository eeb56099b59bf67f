// QueueTests.cpp - queues: names, limits, high-watermark reports, release mode and destruction;
// the group wait MultiWait.
#include "ThreadTestSupport.h"

#include "Infrastructure/QorCore/MultiWait.h"
#include "Infrastructure/QorCore/Queue.h"
#include "Infrastructure/QorCore/System.h"
#include "Threads/MultiWaitProbe.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

using namespace Qor::Core;
using TestSupport::BecomesTrue;

namespace {

// Two types of the same shape, so that the naming test gets two separate Queue instantiations,
// each with numbers of its own.
struct FirstElement {
    int value = 0;
};
struct SecondElement {
    int value = 0;
};

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search goes on one character after the last hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Global because the queue takes a plain function for its items, which has no other place to put
// them. A test that uses it must clear it first.
std::vector<int> g_drained;

void Record(int& item) { g_drained.push_back(item); }

} // namespace

TEST(QueueNames, UnnamedQueuesAreNumberedPerElementType)
{
    Queue<FirstElement> a("", nullptr, 10, 10, 10);
    Queue<FirstElement> b("", nullptr, 10, 10, 10);
    Queue<SecondElement> c("", nullptr, 10, 10, 10);
    Queue<SecondElement> named("Named", nullptr, 10, 10, 10);
    EXPECT_EQ(a.GetName(), "Queue #0");
    EXPECT_EQ(b.GetName(), "Queue #1");
    EXPECT_EQ(c.GetName(), "Queue #0");
    EXPECT_EQ(named.GetName(), "Named");
}

TEST(QueueLimits, HardLimitRefusesAndReportsAtEachStepOnce)
{
    // Reports start at 1000 items and come every 100, and 3000 is the hard limit. The loop pushes
    // 3001 times, so the last push is the one refused.
    Queue<int> queue("Limited", nullptr, 1000, 100, 3000);
    ::testing::internal::CaptureStderr();
    int accepted = 0;
    for (int i = 0; i < 3001; ++i) {
        accepted += queue.Push(i) ? 1 : 0;
    }
    const std::string reports = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(accepted, 3000);
    EXPECT_EQ(queue.GetCount(), 3000u);
    // 1000, 1100 and so on up to 2900 make 20 reports. At 3000 the hard-limit message takes the
    // place of the usual one.
    EXPECT_EQ(CountOf(reports, "new high watermark"), 20);
    for (int count = 1000; count < 3000; count += 100) {
        EXPECT_EQ(CountOf(reports, "new high watermark (" + std::to_string(count) + " items)"), 1) << count;
    }
    EXPECT_EQ(CountOf(reports, "high watermark (3000 items) reached hard limit (3000 items)\n\n"), 1);

    int item = 0;
    // Emptying the queue does not reset the watermark, so filling it to 3000 again reaches no new
    // high and has to stay silent.
    while (queue.Pop(item)) {
    }
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3000; ++i) {
        queue.Push(i);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(QueueLimits, FirstReportComesAtTheLargerOfThresholdAndStep)
{
    // The threshold is 10 but the step is 100. Nothing is reported at 10 items, and the first
    // report comes at 100.
    Queue<int> queue("Stepped", nullptr, 10, 100, 1000);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) {
        queue.Push(i);
    }
    const std::string reports = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOf(reports, "new high watermark"), 1);
    EXPECT_EQ(CountOf(reports, "new high watermark (100 items)"), 1);
}

TEST(QueueLimits, ReportNamesTimeProcessAndQueue)
{
    std::string process;
    System::Instance()->GetProcessName(process);
    ASSERT_FALSE(process.empty());
    Queue<int> queue("LogQueue", nullptr, 1, 1, 5);
    ::testing::internal::CaptureStderr();
    queue.Push(1);
    const std::string report = ::testing::internal::GetCapturedStderr();
    // Stops the test on a short report, because the characters up to index 10 are read one by one
    // below.
    ASSERT_GT(report.size(), 11u) << report;
    const std::string time = report.substr(0, 11);
    for (std::size_t digit : {0, 1, 3, 4, 6, 7}) {
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(time[digit]))) << report;
    }
    // Positions 2 and 5 hold the colons and 8 to 10 the " - ", which together give ":: - ". The
    // digits fill the other six places.
    EXPECT_EQ(time.substr(2, 1) + time.substr(5, 1) + time.substr(8), ":: - ") << report;
    EXPECT_EQ(report.substr(11), process + " / LogQueue\n" + std::string(11, ' ') + "new high watermark (1 items)\n");
}

TEST(QueueItems, PopOnEmptyLeavesTheArgumentAndItemsComeInOrder)
{
    Queue<int> queue("Order", nullptr, 100, 100, 100);
    // An arbitrary value that would show if the failed Pop wrote to its argument.
    int item = 17;
    EXPECT_FALSE(queue.Pop(item));
    EXPECT_EQ(item, 17);
    queue.Push(1);
    queue.Push(2);
    EXPECT_EQ(queue.GetSemaphore().GetCount(), 2u);
    ASSERT_TRUE(queue.Pop(item));
    EXPECT_EQ(item, 1);
    ASSERT_TRUE(queue.Pop(item));
    EXPECT_EQ(item, 2);
}

TEST(QueueItems, PopAllTakesEveryItemInOrderWithItsUnits)
{
    Queue<int> queue("All", nullptr, 100, 100, 100);
    for (int i = 1; i <= 3; ++i) {
        queue.Push(i);
    }
    // Takes one of the three units, as a consumer does before it pops. PopAll then finds three
    // items but two units, and must remove those two without blocking or leaving one over.
    queue.GetSemaphore().Wait();
    std::deque<int> items;
    // The item already present shows that PopAll appends and does not replace.
    items.push_back(0);
    EXPECT_EQ(queue.PopAll(items), 3u);
    EXPECT_EQ(std::vector<int>(items.begin(), items.end()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_FALSE(queue.GetSemaphore().TryWait());
    EXPECT_EQ(queue.PopAll(items), 0u);
}

TEST(QueueItems, DestructionHandsTheRestToThePerItemFunctionInOrder)
{
    g_drained.clear();
    {
        Queue<int> queue("Drained", &Record, 100, 100, 100);
        for (int i = 1; i <= 3; ++i) {
            queue.Push(i);
        }
    }
    EXPECT_EQ(g_drained, (std::vector<int>{1, 2, 3}));
}

TEST(QueueRelease, SwitchingOnPostsOnceAndOffNever)
{
    Queue<int> queue("Release", nullptr, 100, 100, 100);
    queue.SetReleaseWaiters(true);
    // The repeated call must not post again. Switching off later leaves the posted unit where it
    // is, so the count stays 1.
    queue.SetReleaseWaiters(true);
    EXPECT_EQ(queue.GetSemaphore().GetCount(), 1u);
    queue.SetReleaseWaiters(false);
    queue.SetReleaseWaiters(false);
    EXPECT_EQ(queue.GetSemaphore().GetCount(), 1u);
}

TEST(QueueRelease, EveryConsumerWakesThroughTheRelay)
{
    Queue<int> queue("Relay", nullptr, 100, 100, 100);
    std::atomic<int> woken{0};
    std::vector<std::thread> consumers;
    for (int i = 0; i < 3; ++i) {
        consumers.emplace_back([&] {
            queue.GetSemaphore().Wait();
            // The switch posts a single unit for three consumers. Each one passes the release on
            // after waking; otherwise two would stay blocked and the joins would not end.
            queue.RelayRelease();
            ++woken;
        });
    }
    queue.SetReleaseWaiters(true);
    for (std::thread& consumer : consumers) {
        consumer.join();
    }
    EXPECT_EQ(woken.load(), 3);
}

TEST(MultiWaitGate, OneReleaseLetsEveryWaiterGoAndTheNextWaitBlocks)
{
    MultiWait gate;
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] { through += gate.wait(nullptr) ? 1 : 0; });
    }
    // Both must be counted before the release, since a thread arriving later would wait without a
    // limit and block the join.
    ASSERT_TRUE(BecomesTrue([&] { return MultiWaitCountedWaiters(gate) == 2; }));
    gate.releaseWaiters();
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(through.load(), 2);
    Elapse shortWait(100, Elapse::Milliseconds);
    // The release handed out one unit for each of the two waiters and nothing more, so this wait
    // has to expire.
    EXPECT_FALSE(gate.wait(&shortWait));
    // The expired waiter stays counted: its unit lets the next wait through at once.
    gate.releaseWaiters();
    EXPECT_TRUE(gate.wait(&shortWait));
}

TEST(MultiWaitGate, DestroyingAGateWithWaitersLetsThemGoBeforeItIsFreed)
{
    auto gate = std::make_unique<MultiWait>();
    std::atomic<bool> returned{false};
    // The waiter gets a plain pointer because the unique_ptr itself is changed by reset while the
    // thread is still in its wait.
    MultiWait* const raw = gate.get();
    std::thread waiter([&returned, raw] { returned.store(raw->wait(nullptr)); });
    ASSERT_TRUE(BecomesTrue([&] { return MultiWaitCountedWaiters(*gate) == 1; }));
    // The destructor must let the counted waiter out before the memory goes, and that waiter's
    // wait returns true.
    gate.reset();
    waiter.join();
    EXPECT_TRUE(returned.load());
}
