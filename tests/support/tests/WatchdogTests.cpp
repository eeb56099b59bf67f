// WatchdogTests.cpp - bounded waits: work that ends goes on, a hang ends the process with a message.
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

using TestSupport::BecomesTrue;
using TestSupport::FinishWithin;

// Checks two bounded waits: FinishWithin hands on the result or exception of some work, or ends
// the process when the limit passes, and BecomesTrue polls a condition until it holds or time runs
// out. Short limits keep the tests of the failing paths quick.
TEST(Watchdog, WorkThatEndsGivesItsResult)
{
    EXPECT_EQ(42, FinishWithin([] { return 42; }, "the answer"));
    int touched = 0;
    FinishWithin([&touched] { touched = 1; }, "void work");
    EXPECT_EQ(1, touched);
}

TEST(Watchdog, ExceptionOfTheWorkGoesOnToTheCaller)
{
    EXPECT_THROW(FinishWithin([] { throw std::runtime_error("x"); }, "throwing work"), std::runtime_error);
}

TEST(WatchdogDeathTest, HangEndsTheProcessWithAMessage)
{
    // The promise stays alive but is never fulfilled, so the wait blocks; destroying it early
    // would make the future ready.
    const auto hang = [] {
        std::promise<void> never;
        never.get_future().wait();
    };
    EXPECT_DEATH(FinishWithin(hang, "the hanging wait", std::chrono::milliseconds(50)),
                 "Watchdog: the hanging wait did not finish within 50 ms \\(in "
                 "WatchdogDeathTest.HangEndsTheProcessWithAMessage\\); ending the process");
}

TEST(BoundedWait, ConditionSetByAnotherThreadIsSeen)
{
    // Atomic because one thread writes it while the other polls.
    std::atomic<bool> set{false};
    std::thread setter([&set] { set = true; });
    EXPECT_TRUE(BecomesTrue([&set] { return set.load(); }));
    setter.join();
}

TEST(BoundedWait, ConditionThatStaysFalseIsPolledUntilTheLimit)
{
    int asked = 0;
    // The condition counts its calls and stays false, so at least two calls prove repeated
    // polling.
    EXPECT_FALSE(BecomesTrue([&asked] { return ++asked < 0; }, std::chrono::milliseconds(20)));
    EXPECT_GE(asked, 2);
}

TEST(BoundedWait, ConditionThatIsTrueIsAskedOnce)
{
    int asked = 0;
    // Even with a limit of 0 the condition is asked before the time is checked.
    EXPECT_TRUE(BecomesTrue([&asked] { return ++asked > 0; }, std::chrono::milliseconds(0)));
    EXPECT_EQ(1, asked);
}
