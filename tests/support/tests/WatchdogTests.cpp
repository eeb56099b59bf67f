// WatchdogTests.cpp - bounded waits: work that ends goes on, a hang ends the process with a message.
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

using TestSupport::FinishWithin;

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
    const auto hang = [] {
        std::promise<void> never;
        never.get_future().wait();
    };
    EXPECT_DEATH(FinishWithin(hang, "the hanging wait", std::chrono::milliseconds(50)),
                 "Watchdog: the hanging wait did not finish within 50 ms \\(in "
                 "WatchdogDeathTest.HangEndsTheProcessWithAMessage\\); ending the process");
}
