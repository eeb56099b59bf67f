// FileStreamLockOrderTests.cpp - operations of the file stream that reach the filters above it run
// alongside reads and writes through those filters without a deadlock: every path takes the
// filters' locks before the file's.
#include "StreamTestSupport.h"

#include "Infrastructure/QorCore/BinaryFileStream.h"
#include "Infrastructure/QorCore/BufferedBinaryStream.h"
#include "TestSupport/Files.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace StreamTest;
using TestSupport::Watchdog;

namespace {

constexpr int kROUNDS = 30000;

// Runs both loops at once for kROUNDS turns each; I/O errors of a turn (a file closed by the other
// loop for a moment) are part of the race and ignored.
void RunTogether(const std::function<void()>& first, const std::function<void()>& second, const char* what)
{
    Watchdog watchdog(Watchdog::kDefaultLimit, what);
    auto loop = [](const std::function<void()>& turn) {
        for (int i = 0; i < kROUNDS; ++i) {
            try {
                turn();
            } catch (const IOError&) {
            }
        }
    };
    std::thread other(loop, second);
    loop(first);
    other.join();
}

class LockOrderTest : public ::testing::Test {
protected:
    LockOrderTest() { TestSupport::WriteFile(m_dir / "file", std::string(4096, 'x')); }
    std::string Name() const { return (m_dir / "file").string(); }

    TestSupport::TemporaryDirectory m_dir{"qorcore-lock-order-"};
};

} // namespace

TEST_F(LockOrderTest, OpenAlongsideWritesThroughABufferedFilter)
{
    BinaryFileStream file(Name(), BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    BufferedBinaryOutputStream buffered(file, 8);
    RunTogether([&] { buffered.Write("0123456789", 10); },
                [&] { file.Open(Name(), BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS); },
                "Open alongside buffered writes");
    EXPECT_TRUE(file.IsOpen());
}

TEST_F(LockOrderTest, SkipAndTruncationAlongsideReadsThroughABufferedFilter)
{
    BinaryFileStream file(Name(), BinaryFileStream::READ_WRITE_MODE, BinaryFileStream::eOPEN_IF_EXISTS);
    BufferedBinaryInputStream buffered(file, 8);
    RunTogether(
        [&] {
            if (buffered.Read() < 0) {
                file.SetInputPos(0, BinaryFileStream::eMOVE_FROM_BEGIN);
            }
        },
        [&] {
            file.Skip(1);
            file.SetEndOfFile(-1, BinaryFileStream::eMOVE_FROM_END);
            file.Write("ab", 2);
        },
        "Skip and SetEndOfFile alongside buffered reads");
    EXPECT_EQ(4096 + kROUNDS, file.GetFileSize());
}
