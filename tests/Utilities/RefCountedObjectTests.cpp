// RefCountedObjectTests.cpp - counting, the reported underflow and destruction, and the poll for zero.
#include "Infrastructure/QorCore/RefCountedObject.h"
#include "Infrastructure/QorCore/Time.h"
#include "TestSupport/DebugCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Qor::Core;

namespace {

// Collects the failed assertions that the reference count reports.
class RefCount : public ::testing::Test {
protected:
    // The text must match the asserted expression exactly as the count spells it. gtest builds the
    // fixture before the test body, so the capture is already running when a local object is
    // destroyed.
    bool Reported(const std::string& expression) const { return m_capture.ReportedAssertion(expression); }

private:
    TestSupport::DebugCapture m_capture;
};

} // namespace

TEST_F(RefCount, AddRefAndReleaseReturnTheNewCountAndReportUnderflow)
{
    RefCountedObject object;
    // A braced list evaluates its items from left to right, so the four calls run as written: 1,
    // 2, 1, 0.
    std::vector<int> counts{object.AddRef(), object.AddRef(), object.Release(), object.Release()};
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_FALSE(Reported("m_refCount >= 0"));
    EXPECT_EQ(object.Release(), -1);
    EXPECT_TRUE(Reported("m_refCount >= 0"));
    EXPECT_EQ(object.GetRefCount(), -1);
    // The underflow is reported but not clamped, so the count climbs from -1 back to 0 and the
    // destructor finds it balanced.
    EXPECT_EQ(object.AddRef(), 0);
}

TEST_F(RefCount, DestructionWithReferencesLeftIsReported)
{
    {
        RefCountedObject balanced;
        balanced.AddRef();
        balanced.Release();
    }
    EXPECT_FALSE(Reported("m_refCount == 0"));
    {
        // The inner scope runs the destructor before the expectation below looks for its report.
        RefCountedObject held;
        held.AddRef();
    }
    EXPECT_TRUE(Reported("m_refCount == 0"));
}

TEST_F(RefCount, PollAtZeroIsTrueAfterOneInterval)
{
    RefCountedObject object;
    const Elapse interval(20, Elapse::Milliseconds);
    const Time start;
    // Even a count already at zero is answered only after one interval; the 10 seconds are just a
    // ceiling.
    EXPECT_TRUE(object.PollForZeroRefCount(Elapse(10, Elapse::Seconds), interval));
    EXPECT_GE(Time() - start, interval);
}

TEST_F(RefCount, PollWithTheCountHeldIsFalseOnceTheTotalPassed)
{
    RefCountedObject object;
    object.AddRef();
    const Elapse total(200, Elapse::Milliseconds);
    const Time start;
    EXPECT_FALSE(object.PollForZeroRefCount(total, Elapse(20, Elapse::Milliseconds)));
    EXPECT_GE(Time() - start, total);
    // Without this release the destructor would report a reference left over.
    EXPECT_EQ(object.Release(), 0);
}

TEST_F(RefCount, PollIsTrueAfterAnotherThreadReleases)
{
    RefCountedObject object;
    object.AddRef();
    object.AddRef();
    // Holds back the releases, about 30 and 60 ms after the signal, until this thread is about to
    // poll.
    std::promise<void> polling;
    std::atomic<int> left{2};
    std::thread releaser([&] {
        polling.get_future().wait();
        for (int i = 0; i < 2; ++i) {
            QorSleep(Elapse(30, Elapse::Milliseconds), false);
            left = object.Release();
        }
    });
    polling.set_value();
    const bool zero = object.PollForZeroRefCount(Elapse(60, Elapse::Seconds), Elapse(5, Elapse::Milliseconds));
    // The thread uses locals by reference, so it must end before they are read or destroyed.
    releaser.join();
    EXPECT_TRUE(zero);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(object.GetRefCount(), 0);
}
