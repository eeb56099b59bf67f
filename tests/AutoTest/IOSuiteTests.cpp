// Tests of the I/O self-test suite's own code: its children's lifetime and its range checks.
#include "AutoTest/TEST_io.h"
#include "AutoTest/TEST_ioValues.h"
#include "AutoTest/ThreadStopGuard.h"
#include "FrameworkProbes.h"
#include "Infrastructure/QorCore/Time.h"
#include "Threads/UnboundedWait.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <gtest/gtest.h>

#include <vector>

using Qor::Core::BinaryPipe;
using Qor::Core::Elapse;
using Qor::Core::Thread;

using FrameworkProbes::QorTest;
using FrameworkProbes::RunBody;
using Result = Qor::Core::Test::Result;

namespace {

// Writes blocks into its pipe until a write raises (IOWriteToClosedPipe once the pipe is closed).
class EndlessWriter : public Qor::Core::Task {
public:
    // Keeps only a reference, so the pipe must outlive the thread that runs this task.
    explicit EndlessWriter(BinaryPipe& pipe) : m_pipe(pipe) {}
    int Run(Qor::Core::TaskDirective&) override
    {
        const std::vector<unsigned char> block(64);
        // There is no return: the loop ends only when Write throws. That is why the thread is
        // later expected in its error state.
        for (;;) {
            m_pipe.Write(block.data(), block.size());
        }
    }

private:
    BinaryPipe& m_pipe;
};

} // namespace

TEST(IOSuite, DestroyingTheSuiteReleasesItsChildrenAndDeletesItOnce)
{
    boost::shared_ptr<TEST_io> suite(new TEST_io);
    std::vector<boost::shared_ptr<QorTest>> children;
    suite->GetTests(children);
    ASSERT_FALSE(children.empty());
    // Weak pointers watch the children without owning them. The strong ones are cleared next,
    // since they would keep the children alive after the suite has gone.
    const std::vector<boost::weak_ptr<QorTest>> watched(children.begin(), children.end());
    children.clear();
    suite.reset();
    for (const boost::weak_ptr<QorTest>& child : watched) {
        EXPECT_TRUE(child.expired());
    }
}

TEST(IOSuiteValues, AnEmptyRangePasses)
{
    // Begin and end are the same address in the calls below, so the 7 must be neither written nor
    // compared. It differs from the start value 1, so either mistake would show.
    int untouched[] = {7};
    const Result result = RunBody([&] {
        FillValues(untouched, untouched, 1, 1);
        TestValues("k", untouched, untouched, 1, 1);
    });
    EXPECT_EQ(result.GetType(), Result::ePASSED) << result.GetText();
    EXPECT_EQ(untouched[0], 7);
}

TEST(IOSuiteValues, AFilledRangePassesItsOwnSequence)
{
    std::vector<int> values(6);
    // Element i is start + i * step: 4, then 4 - 3 = 1, down to 4 - 5 * 3 = -11 for the sixth.
    FillValues(values.begin(), values.end(), 4, -3);
    EXPECT_EQ(values, (std::vector<int>{4, 1, -2, -5, -8, -11}));
    // The check runs as the body of a test, which turns its outcome into a result that can be
    // examined here.
    const Result result = RunBody([&] { TestValues("k", values.begin(), values.end(), 4, -3); });
    EXPECT_EQ(result.GetType(), Result::ePASSED) << result.GetText();
}

TEST(IOSuiteValues, TheFirstWrongElementAloneIsNamedWithBothValues)
{
    // In the first case index 2 should hold 1 + 2 * 1 = 3 but holds 7. The 9 at index 4 is wrong
    // as well, yet the text names only the earlier one. The second case does the same with a
    // negative step: 0 - 3 * 2 = -6 against 5.
    const struct {
        std::vector<int> values;
        int start;
        int step;
        const char* text;
    } cases[] = {
        {{1, 2, 7, 4, 9}, 1, 1, "Expected value of 3 != stored value of 7 for data with key: k"},
        {{0, -2, -4, 5, -9}, 0, -2, "Expected value of -6 != stored value of 5 for data with key: k"},
        {{-1, 2}, 1, 1, "Expected value of 1 != stored value of -1 for data with key: k"},
    };
    for (const auto& c : cases) {
        const Result result = RunBody([&] { TestValues("k", c.values.begin(), c.values.end(), c.start, c.step); });
        EXPECT_EQ(result.GetType(), Result::eFAILED) << c.text;
        EXPECT_EQ(result.GetText(), c.text);
    }
}

TEST(IOSuite, TheXMLSubSuitePassesAgainWhenRunTwice)
{
    // One suite object serves both runs, so state that the first leaves in it would show in the
    // second.
    TEST_io::XMLTests suite;
    for (int run = 0; run < 2; ++run) {
        QorTest::Results results;
        EXPECT_EQ(suite.RunTest(results), Result::ePASSED) << "run " << run;
        for (const Result& result : results) {
            EXPECT_EQ(result.GetType(), Result::ePASSED) << result.GetTestName() << ": " << result.GetText();
        }
    }
}

TEST(ThreadStopGuard, ClosesThePipeUnderABlockedWriterAndReturnsOnceTheWriterHasEnded)
{
    // The pipe takes 16 bytes and the writer sends blocks of 64, so with nobody reading the first
    // write cannot finish.
    BinaryPipe pipe(16, Elapse(60, Elapse::Seconds), Qor::Core::UnboundedWait());
    const boost::shared_ptr<Thread> writer = Thread::Create("Endless Writer");
    ASSERT_TRUE(writer->Start(boost::make_shared<EndlessWriter>(pipe), Elapse(60, Elapse::Seconds)));
    // A writer waiting for room counts its pending bytes as available beyond the pipe's 16.
    const Qor::Core::Time deadline(Elapse(60, Elapse::Seconds));
    // Polls until the writer is seen waiting, and gives up after 60 seconds. The assertion after
    // the loop tells the two endings apart.
    while (pipe.AvailableBytes() <= 16 && deadline.TimeLeft() > Elapse(0, Elapse::Seconds)) {
        QorSleep(1, Elapse::Milliseconds, false);
    }
    ASSERT_GT(pipe.AvailableBytes(), 16u);
    {
        // The guard is destroyed at the end of this block and closes the pipe, which makes the
        // pending write throw.
        ThreadStopGuard guard(writer, pipe);
    }
    EXPECT_TRUE(pipe.IsClosed());
    // Checked without a further wait, so it holds only if the guard stayed until the writer had
    // ended.
    EXPECT_TRUE(writer->IsState(Thread::eTHREAD_ERROR));
    // Should the guard have returned early, the writer must still leave the pipe before it goes.
    pipe.Close();
    const Elapse limit(60, Elapse::Seconds);
    writer->WaitFor(&limit);
}

TEST(ThreadStopGuard, ClosesThePipeUnlessReleased)
{
    for (const bool release : {false, true}) {
        BinaryPipe pipe;
        {
            // This thread is never started, so the guard has no running writer to wait for and
            // only the closing of the pipe is tested.
            ThreadStopGuard guard(Thread::Create("Idle Writer"), pipe);
            if (release) {
                guard.Release();
            }
        }
        EXPECT_EQ(pipe.IsOpen(), release) << (release ? "released" : "not released");
    }
}
