// The readers-writer suite's own parts: its trace lines and its buffer checksum.
#include "AutoTest/SuiteErrorOutput.h"
#include "Infrastructure/QorCore/TEST_QorRWMutex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Reaches the suite's mutex and buffer.
class RWMutexSuiteProbe : public TEST_QorRWMutex {
public:
    using TEST_QorRWMutex::ComputeTestBufferChecksum;
    using TEST_QorRWMutex::m_rwMutex;
    using TEST_QorRWMutex::m_testBuffer;
};

// The lines the suite writes while it lives, instead of standard error.
class CapturedLines {
public:
    // The sink is handed only the text of a line and no object, which is why the lock and the list
    // are static.
    CapturedLines() { Qor::Core::SetSuiteErrorSink(&Capture); }
    ~CapturedLines()
    {
        // The sink is removed before the list is emptied, so that the next capture starts without
        // lines from this one.
        Qor::Core::SetSuiteErrorSink(nullptr);
        Lines().clear();
    }
    CapturedLines(const CapturedLines&) = delete;
    CapturedLines& operator=(const CapturedLines&) = delete;

    // The lines written since the last call.
    std::vector<std::string> Take()
    {
        // The swap hands over and empties the list under one lock, so a line from another thread
        // lands in this result or the next, never in both.
        const std::lock_guard<std::mutex> guard(Lock());
        std::vector<std::string> lines;
        lines.swap(Lines());
        return lines;
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Capture(const char* line)
    {
        const std::lock_guard<std::mutex> guard(Lock());
        Lines().push_back(line);
    }
};

} // namespace

TEST(RWMutexSuiteTrace, TheConstructionAndAReadLockOnTheSameThread)
{
    // Declared before the suite, so that the construction is captured and the sink outlasts the
    // suite's destruction.
    CapturedLines captured;
    RWMutexSuiteProbe suite;
    EXPECT_THAT(captured.Take(), ElementsAre(" 0, 1, 0, 0, 0, 0, 0, 0,RWC"));
    suite.m_rwMutex->WaitReaderLock();
    EXPECT_THAT(captured.Take(), ElementsAre(" 0, 1, 0, 0, 1, 0, 0, 0,RW>", " 0, 1, 1, 1, 0, 0, 0, 0,RW+"));
    suite.m_rwMutex->ReaderUnlock();
}

TEST(RWMutexSuiteTrace, ASecondThreadShowsTheFirstThreadsCounts)
{
    CapturedLines captured;
    RWMutexSuiteProbe suite;
    Qor::Core::ReadersWriterMutex& mutex = *suite.m_rwMutex;
    mutex.WaitReaderLock();
    // Drops the lines of the construction and of the first lock, so that the front line below
    // comes from the second thread.
    captured.Take();
    std::thread([&mutex] {
        EXPECT_TRUE(mutex.TryWaitReaderLock());
        mutex.ReaderUnlock();
    }).join();
    // Read after the join, when the second thread has written its lines. Only the first is
    // compared; its unlock may add more.
    const std::vector<std::string> tried = captured.Take();
    ASSERT_FALSE(tried.empty());
    EXPECT_EQ(tried.front(), " 1, 2, 2, 2, 0, 0, 0, 0,1/0,RY+");

    // This thread still holds its read lock and now adds the write lock. The other reader has
    // already unlocked and been joined, so no other thread holds the mutex.
    mutex.WaitWriterLock();
    captured.Take();
    std::thread([&mutex] { EXPECT_FALSE(mutex.TimedWaitReaderLock(Qor::Core::Elapse(100, Qor::Core::Elapse::Milliseconds))); })
        .join();
    const std::vector<std::string> timed = captured.Take();
    // The failed wait leaves exactly two lines: RT> as it begins and RT< as it gives up after 100
    // ms.
    ASSERT_EQ(timed.size(), 2u);
    for (const std::string& line : timed) {
        EXPECT_THAT(line, HasSubstr(",R1,"));
        EXPECT_THAT(line, HasSubstr(",1/1,"));
    }
    EXPECT_THAT(timed[0], ::testing::EndsWith(",RT>"));
    EXPECT_THAT(timed[1], ::testing::EndsWith(",RT<"));
    mutex.WriterUnlock();
    mutex.ReaderUnlock();
}

TEST(RWMutexSuiteChecksum, OfAbcAndZerosIs0x129)
{
    CapturedLines captured;
    RWMutexSuiteProbe suite;
    // Copies three bytes without the terminator. Their plain sum is 97 + 98 + 99 = 0x126, so the
    // expected value tells this checksum from a simple byte sum.
    std::memcpy(suite.m_testBuffer.get(), "abc", 3);
    EXPECT_EQ(suite.ComputeTestBufferChecksum(), 0x129u);
}
