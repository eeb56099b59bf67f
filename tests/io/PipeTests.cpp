// PipeTests.cpp - the binary pipe between threads: ring wrap-around, time-outs, close and reopen,
// waits that are woken for nothing, and cancelled waits.
#include "StreamTestSupport.h"

#include "Infrastructure/QorCore/BinaryPipe.h"
#include "TestSupport/ExpectRaised.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <pthread.h>
#include <thread>

using namespace StreamTest;
using TestSupport::BecomesTrue;
using TestSupport::ExpectRaised;
using TestSupport::Watchdog;

namespace {

// Drives a BinaryPipe in each test and checks its return values, byte counts, raised messages and
// waiting times. Zero and millisecond time-outs show what an empty or full pipe answers; the long
// one is for calls that another thread should wake. Where the order between threads matters, a
// test waits with BecomesTrue until the other thread has reached its state, and only then writes,
// closes or cancels. The cancellation tests send a call through RunUntilCancelled and
// CancelAndJoin, then look at what the pipe still holds.
typedef std::chrono::steady_clock Clock;

// For waits that another thread or a close should end; a passing test does not sit it out.
const Elapse kLONG(60, Elapse::Seconds);

// The bytes do not simply repeat every 256: byte 0 is 0, but byte 1024 is (7168 + 4) & 0xFF = 4.
// Data displaced by one ring of 1024 bytes therefore differs at each position.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

// Gives an empty text when no IOTimeout was caught, so a comparison with an expected message
// fails. The text is copied into the result before `error` is destroyed.
std::string TimeoutText(const std::function<void()>& work)
{
    const auto error = ExpectRaised<IOTimeout>(work);
    return error ? error->what() : "";
}

} // namespace

TEST(BinaryPipe, SizeZeroHoldsTheDefaultAndNonBlockingWriteRaisesWhenFull)
{
    // The write time-out is the zero one; the read time-out is long but not needed, as the only
    // read finds bytes.
    BinaryPipe pipe(0, kLONG, Elapse(0, Elapse::Seconds));
    const std::string bytes = Pattern(2048);
    pipe.Write(bytes.data(), bytes.size());
    EXPECT_EQ(2048u, pipe.AvailableBytes());
    EXPECT_EQ("Timeout occurred during Write.  Info: 1 byte, non-blocking write mode",
              TimeoutText([&] { pipe.Write('x'); }));
    // Frees one place, so the next write of 3 bytes sends 1 and then raises: a failed block write
    // can leave part of its data in the pipe.
    pipe.Read();
    EXPECT_EQ("Timeout occurred during Write.  Info: 3 bytes, 1 bytes sent, non-blocking mode",
              TimeoutText([&] { pipe.Write("abc", 3); }));
}

TEST(BinaryPipe, NonBlockingReadsOfAnEmptyPipe)
{
    BinaryPipe pipe(16, Elapse(0, Elapse::Seconds));
    char buffer[4];
    // -2 means empty but still open, while -1 is the end of a closed pipe.
    EXPECT_EQ(-2, pipe.Read());
    EXPECT_EQ(-2, pipe.Read(buffer, 4));
    // Unlike the reads, Skip has no return value for "nothing yet" and raises even in non-blocking
    // mode.
    EXPECT_EQ("Timeout occurred during Skip.  Info: 5 bytes, non-blocking read mode",
              TimeoutText([&] { pipe.Skip(5); }));
    pipe.Write("ab", 2);
    EXPECT_EQ(2, pipe.Read(buffer, 4));
}

TEST(BinaryPipe, WriterBlockedOnAFullRingDeliversEveryByteInOrder)
{
    Watchdog watchdog(Watchdog::kDefaultLimit, "pipe wrap-around");
    BinaryPipe pipe(1024, kLONG, kLONG);
    const std::string bytes = Pattern(10000);
    std::thread writer([&] { pipe.Write(bytes.data(), bytes.size()); });
    std::string received;
    char buffer[300];
    while (received.size() < bytes.size()) {
        // A block read waits for the full count, so asking for more than is still to come would
        // wait out kLONG at the end. With full reads the last request is for 10000 - 33 * 300 =
        // 100 bytes.
        const int64 n = pipe.Read(buffer, static_cast<int64>(std::min<std::size_t>(sizeof buffer, bytes.size() - received.size())));
        ASSERT_GT(n, 0);
        received.append(buffer, static_cast<std::size_t>(n));
    }
    writer.join();
    // Compared as a bool so that a failure does not print 10000 bytes of binary data.
    EXPECT_TRUE(received == bytes);
}

TEST(BinaryPipe, ReadTimeoutRaisesAfterItsTime)
{
    BinaryPipe pipe(16, Elapse(200, Elapse::Milliseconds));
    const auto start = Clock::now();
    EXPECT_EQ("Timeout occurred during Read.  Info: 1 byte", TimeoutText([&] { pipe.Read(); }));
    // Only the lower bound is checked, since a loaded machine may wake the thread later.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
    char buffer[8];
    EXPECT_EQ("Timeout occurred during Read.  Info: 8 bytes", TimeoutText([&] { pipe.Read(buffer, 8); }));
    EXPECT_EQ("Timeout occurred during Skip.  Info: 3 bytes", TimeoutText([&] { pipe.Skip(3); }));
}

TEST(BinaryPipe, BlockReadReturnsWhatItGotAfterOneTimeout)
{
    BinaryPipe pipe(64, Elapse(200, Elapse::Milliseconds));
    pipe.Write(Pattern(10).data(), 10);
    char buffer[20];
    const auto start = Clock::now();
    // Having got some bytes, the read returns them when its time is up; it raises only when it got
    // none, as the 8-byte read in the test before does.
    EXPECT_EQ(10, pipe.Read(buffer, 20));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
}

TEST(BinaryPipe, CloseDrainsThenEndsAndRefusesWrites)
{
    BinaryPipe pipe(16, kLONG, kLONG);
    pipe.Write("abc", 3);
    pipe.Close();
    EXPECT_TRUE(pipe.IsClosed());
    EXPECT_FALSE(pipe.IsOpen());
    // Bytes held at the close can still be taken: Skip drops 'a', the block read gets "bc", and
    // only then do reads give -1.
    EXPECT_TRUE(pipe.Skip(1));
    char buffer[8];
    EXPECT_EQ(2, pipe.Read(buffer, 8));
    EXPECT_EQ(-1, pipe.Read());
    EXPECT_EQ(-1, pipe.Read(buffer, 8));
    EXPECT_FALSE(pipe.Skip(1));
    const auto error = ExpectRaised<IOWriteToClosedPipe>([&] { pipe.Write('x'); });
    ASSERT_TRUE(error);
    EXPECT_STREQ("Attempted to write to a closed BinaryPipe", error->what());
}

TEST(BinaryPipe, CloseWhileAWriterWaitsEndsItsWriteWithTheWarning)
{
    Watchdog watchdog(Watchdog::kDefaultLimit, "pipe close with a waiting writer");
    WarningRecorder warnings;
    BinaryPipe pipe(4, kLONG, kLONG);
    pipe.Write("1234", 4);
    std::thread writer([&] { pipe.Write("abcdefghij", 10); });
    // 4 held and 10 pending bytes make 14, which proves that the writer has entered its write
    // before Close is called.
    ASSERT_TRUE(BecomesTrue([&] { return pipe.AvailableBytes() == 14; })); // held plus pending
    pipe.Close();
    // The warning and the count are looked at only after both Close and the writer have finished,
    // whichever thread raises it.
    writer.join();
    EXPECT_EQ(4u, pipe.AvailableBytes());
    const auto messages = warnings.Messages<IOPendingWriteToPipeAborted>();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Pending write of 10 bytes aborted due to pipe being closed", messages[0]);
    char buffer[8];
    EXPECT_EQ(4, pipe.Read(buffer, 8));
    EXPECT_EQ(-1, pipe.Read());
}

TEST(BinaryPipe, OpenDropsHeldBytes)
{
    BinaryPipe pipe(16, Elapse(0, Elapse::Seconds));
    pipe.Write("abc", 3);
    pipe.Close();
    EXPECT_TRUE(pipe.Open());
    EXPECT_TRUE(pipe.IsOpen());
    // -2 shows two things at once: "abc" is gone, and the pipe is open again, or the result would
    // be -1.
    EXPECT_EQ(-2, pipe.Read());
    pipe.Write('z');
    EXPECT_EQ('z', pipe.Read());
}

TEST(BinaryPipe, TwoWaitingReadersEachGetAByte)
{
    Watchdog watchdog(Watchdog::kDefaultLimit, "two readers, one byte at a time");
    BinaryPipe pipe(16, kLONG, kLONG);
    std::atomic<int> done{0};
    std::atomic<int> failures{0};
    auto reader = [&] {
        // An exception leaving a thread function would end the whole test process, so a time-out
        // is counted instead.
        try {
            if (pipe.Read() >= 0) {
                ++done;
            }
        } catch (const IOTimeout&) {
            ++failures;
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    pipe.Write('a');
    // One byte must satisfy exactly one reader. 'b' is written only after that, so it has to serve
    // the reader that is still without a byte.
    ASSERT_TRUE(BecomesTrue([&] { return done == 1; }));
    pipe.Write('b');
    first.join();
    second.join();
    EXPECT_EQ(2, done.load());
    EXPECT_EQ(0, failures.load());
}

TEST(BinaryPipe, TimedOutReaderLeavesNoPostForTheNextReader)
{
    BinaryPipe pipe(16, Elapse(50, Elapse::Milliseconds));
    TimeoutText([&] { pipe.Read(); });
    pipe.Write('a'); // byte by byte, this would post for the reader that left
    EXPECT_EQ('a', pipe.Read());
    pipe.SetReadTimeout(Elapse(300, Elapse::Milliseconds));
    const auto start = Clock::now();
    // A wake-up left over from the first, timed-out read would end this wait early, before the 300
    // ms are over.
    TimeoutText([&] { pipe.Read(); });
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
}

namespace {

// Bundles what the thread needs, since pthread_create passes a single pointer. It does not own the
// pipe; both must outlive the thread, which the tests ensure by joining it.
struct CancelledCall {
    BinaryPipe* pipe;
    std::function<void(BinaryPipe&)> call;
};

// Returns null when the call ends normally, so a join result of PTHREAD_CANCELED proves that the
// call was cut short.
void* RunUntilCancelled(void* argument)
{
    auto& work = *static_cast<CancelledCall*>(argument);
    work.call(*work.pipe);
    return nullptr;
}

// pthread_cancel only requests the end; the thread acts on it at a cancellation point, such as a
// blocking wait. The join makes sure that its cleanup is over before the pipe is examined.
void* CancelAndJoin(pthread_t thread)
{
    pthread_cancel(thread);
    void* result = nullptr;
    pthread_join(thread, &result);
    return result;
}

} // namespace

TEST(BinaryPipe, CancelledWriterGivesBackItsPendingBytes)
{
    Watchdog watchdog(Watchdog::kDefaultLimit, "cancelled pipe writer");
    BinaryPipe pipe(4, kLONG, kLONG);
    pipe.Write("1234", 4);
    CancelledCall work{&pipe, [](BinaryPipe& p) { p.Write("abcdef", 6); }};
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, nullptr, &RunUntilCancelled, &work));
    // 4 held plus 6 pending: the writer is inside Write when it is cancelled. Afterwards the count
    // must be back to 4.
    ASSERT_TRUE(BecomesTrue([&] { return pipe.AvailableBytes() == 10; }));
    EXPECT_EQ(PTHREAD_CANCELED, CancelAndJoin(thread));
    EXPECT_EQ(4u, pipe.AvailableBytes());
    pipe.Close(); // returns at once: no write is pending
    char buffer[8];
    EXPECT_EQ(4, pipe.Read(buffer, 8));
}

TEST(BinaryPipe, CancelledReaderLeavesThePipeUsable)
{
    Watchdog watchdog(Watchdog::kDefaultLimit, "cancelled pipe reader");
    BinaryPipe pipe(8, kLONG, kLONG);
    std::atomic<bool> started{false};
    CancelledCall work{&pipe, [&started](BinaryPipe& p) {
                           started = true;
                           p.Read();
                       }};
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, nullptr, &RunUntilCancelled, &work));
    // The flag is set just before Read, so the cancel may arrive before or during the wait; the
    // request stays pending until then, and both cases must pass.
    ASSERT_TRUE(BecomesTrue([&] { return started.load(); }));
    EXPECT_EQ(PTHREAD_CANCELED, CancelAndJoin(thread));
    pipe.Write("xy", 2);
    EXPECT_EQ('x', pipe.Read());
    // Without waiting, 'y' must be there and then nothing: the cancelled reader neither took a
    // byte nor upset the count.
    pipe.SetReadTimeout(Elapse(0, Elapse::Seconds));
    EXPECT_EQ('y', pipe.Read());
    EXPECT_EQ(-2, pipe.Read());
}
