// DebugCaptureTests.cpp - collecting the debugger output from several threads, nested captures.
#include "TestSupport/DebugCapture.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using Qor::Platform::OutputDebugString;
using TestSupport::DebugCapture;

namespace {

// Checks which DebugCapture receives the texts given to OutputDebugString: with four threads
// writing, with captures nested, and with the older capture ending first. The tests create and
// destroy captures in a chosen order, since the newest living one collects, and compare its text
// with the exact output. The last test sends assertion failures through the same path and looks
// them up by expression. Count resumes each search behind the last hit, so its part must not be
// empty, or the search would not advance.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

} // namespace

TEST(DebugCapture, CollectsTheTextsOfAllThreadsWhileItLives)
{
    const DebugCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                OutputDebugString("<" + std::to_string(t) + ">");
            }
        });
    }
    // Joining first makes sure that all 800 writes are done before the text is read; a thread
    // still joinable when destroyed would end the process.
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::string text = capture.Text();
    // Each text such as "<2>" has 3 characters, so 4 * 200 * 3 = 2400 shows that nothing is lost
    // or added, and the counts below show that no text was split by another.
    EXPECT_EQ(4u * 200u * 3u, text.size());
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(200u, Count(text, "<" + std::to_string(t) + ">")) << t;
    }
}

TEST(DebugCapture, NewerCaptureCollectsAndTheOlderResumesAfterIt)
{
    const DebugCapture outer;
    OutputDebugString("a");
    {
        const DebugCapture inner;
        OutputDebugString("b");
        EXPECT_EQ("b", inner.Text());
    }
    OutputDebugString("c");
    EXPECT_EQ("ac", outer.Text());
}

TEST(DebugCapture, OlderCaptureEndingFirstLeavesTheNewerCollecting)
{
    auto older = std::make_unique<DebugCapture>();
    const DebugCapture newer;
    // Scopes would end the newer capture first, so the older one is held by pointer to reverse
    // that order.
    older.reset();
    OutputDebugString("x");
    EXPECT_EQ("x", newer.Text());
}

TEST(DebugCapture, ClearForgetsTheTextAndFailedAssertionsAreFoundByExpression)
{
    const int value = 3;
    DebugCapture capture;
    QOR_ASSERT(value == 3);
    EXPECT_EQ("", capture.Text());
    // 3 % 2 is 1, so this assertion fails, and the test relies on execution continuing after the
    // report.
    QOR_ASSERT(value % 2 == 0);
    EXPECT_TRUE(capture.ReportedAssertion("value % 2 == 0")) << capture.Text();
    // A part of the failed expression must not match, only the whole of it.
    EXPECT_FALSE(capture.ReportedAssertion("value % 2"));
    EXPECT_FALSE(capture.ReportedAssertion("value == 3"));
    capture.Clear();
    EXPECT_EQ("", capture.Text());
}
