// DescriptorIOTests.cpp - whole transfers: short ones continued, interrupted ones retried, 0 returns.
#include "Platform/DescriptorIO.h"

#include "TestSupport/Files.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using Qor::Platform::EZeroTransfer;
using Qor::Platform::ReadAll;
using Qor::Platform::ReadAllAt;
using Qor::Platform::RetryAfterSignal;
using Qor::Platform::TransferAll;
using Qor::Platform::Transferred;
using Qor::Platform::WriteAll;
using Qor::Platform::WriteAllAt;

namespace {

// One scripted result of a transfer call: a count, or -1 with an errno.
struct Step {
    // A positive value is a number of bytes moved, and zero is read according to the EZeroTransfer
    // of the case.
    long result;
    // Assigned to errno on every call, so a successful step resets it to 0.
    int error;
};

struct TransferCase {
    const char* name;
    EZeroTransfer zero;
    std::vector<Step> steps;
    // The count expected in the result, also after a failure: bytes moved before the error are
    // still reported.
    std::size_t bytes;
    bool failed;
    int error; // errno after a failure
};

// Runs TransferAll of 6 bytes over the scripted calls, checking that each call starts where the
// ones before it ended.
Transferred RunScript(const TransferCase& script, std::size_t& calls)
{
    std::size_t expectedDone = 0;
    calls = 0;
    return TransferAll(6, script.zero, [&](std::size_t done) {
        EXPECT_EQ(done, expectedDone) << script.name;
        // A call beyond the script makes at() throw, so a transfer that does not stop in time ends
        // the test instead of reading past the steps.
        const Step step = script.steps.at(calls++);
        errno = step.error;
        // Only positive results advance the offset. For the steps 2, EINTR, EINTR, 4 the calls
        // must therefore start at 0, 2, 2 and 2.
        expectedDone += step.result > 0 ? static_cast<std::size_t>(step.result) : 0;
        return step.result;
    });
}

// Incremented in the signal handler and read by the test thread, which waits for it to grow.
std::atomic<int> g_signals{0};

void CountSignal(int) { g_signals.fetch_add(1); }

// A SIGUSR1 handler without SA_RESTART while it lives, so that a signal interrupts a blocked call
// with EINTR.
class InterruptingSignal {
public:
    InterruptingSignal()
    {
        // Zero initialization leaves sa_flags at 0, so SA_RESTART is off and the kernel does not
        // resume the call by itself.
        struct sigaction action {};
        action.sa_handler = &CountSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &m_previous);
    }
    // Puts back the action saved by the constructor. The object must outlive the thread that gets
    // the signal, since the default action of SIGUSR1 ends the process.
    ~InterruptingSignal() { sigaction(SIGUSR1, &m_previous, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

private:
    struct sigaction m_previous {};
};

// Whether the thread of this process with kernel id `tid` is asleep in the kernel ("S").
bool IsAsleep(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The thread name stands in parentheses and may itself contain spaces or parentheses, so the
    // search starts from the end. In "12 (a) b) S 1" the state is two characters after the last
    // parenthesis. If the file cannot be read, the line is empty and the answer is false.
    const std::string::size_type end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// Interrupts the call `thread` (kernel id `tid`) sleeps in with one signal, once it sleeps.
void InterruptWhenAsleep(std::thread& thread, const std::atomic<pid_t>& tid)
{
    // The id is 0 until the thread has stored its own, so a zero means that it has not got that
    // far yet.
    ASSERT_TRUE(TestSupport::BecomesTrue([&] { return tid.load() != 0 && IsAsleep(tid.load()); }));
    // Read before the signal is sent, so the handler's increment cannot be missed.
    const int before = g_signals.load();
    // Directed at one thread. A signal to the whole process could be handled by another thread and
    // leave the blocked call undisturbed.
    pthread_kill(thread.native_handle(), SIGUSR1);
    ASSERT_TRUE(TestSupport::BecomesTrue([&] { return g_signals.load() > before; }));
}

// Owns both ends of a pipe. The writing end can be closed early, which is how a reader gets to see
// the end of the data.
class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(m_ends, O_CLOEXEC), 0); }
    ~Pipe()
    {
        // Does nothing if a test has already closed the writing end.
        CloseWriting();
        ::close(m_ends[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int Reading() const { return m_ends[0]; }
    int Writing() const { return m_ends[1]; }
    void CloseWriting()
    {
        if (m_ends[1] >= 0) {
            ::close(m_ends[1]);
            // Marks the end as closed, so that a second call, such as the one from the destructor,
            // does not close a descriptor number that may since have been reused.
            m_ends[1] = -1;
        }
    }
    // Fills the pipe up, so that the next write blocks; returns the bytes it took.
    std::size_t Fill()
    {
        // The flags are saved so that non-blocking mode lasts only while filling. With it a full
        // pipe makes write fail and ends the loop; without it the loop would block for good.
        const int flags = ::fcntl(Writing(), F_GETFL);
        ::fcntl(Writing(), F_SETFL, flags | O_NONBLOCK);
        const std::string block(4096, 'f');
        std::size_t filled = 0;
        for (ssize_t written; (written = ::write(Writing(), block.data(), block.size())) > 0;) {
            filled += static_cast<std::size_t>(written);
        }
        ::fcntl(Writing(), F_SETFL, flags);
        return filled;
    }

private:
    int m_ends[2] = {-1, -1};
};

} // namespace

TEST(DescriptorIO, TransferContinuesShortCallsAndTakesZeroAsEndOrFailure)
{
    const std::vector<TransferCase> cases = {
        {"whole at once", EZeroTransfer::eFAILURE, {{6, 0}}, 6, false, 0},
        {"short calls continued", EZeroTransfer::eFAILURE, {{1, 0}, {2, 0}, {3, 0}}, 6, false, 0},
        {"interrupted call retried", EZeroTransfer::eFAILURE, {{2, 0}, {-1, EINTR}, {-1, EINTR}, {4, 0}}, 6, false, 0},
        {"zero write is a failure", EZeroTransfer::eFAILURE, {{2, 0}, {0, 0}}, 2, true, EIO},
        {"zero read is the end", EZeroTransfer::eEND, {{2, 0}, {0, 0}}, 2, false, 0},
        {"failure kept", EZeroTransfer::eEND, {{3, 0}, {-1, EBADF}}, 3, true, EBADF},
    };
    for (const TransferCase& script : cases) {
        std::size_t calls = 0;
        const Transferred moved = RunScript(script, calls);
        // The number of calls must match exactly, which also catches a transfer that gives up
        // early and leaves steps unused.
        EXPECT_EQ(calls, script.steps.size()) << script.name;
        EXPECT_EQ(moved.bytes, script.bytes) << script.name;
        EXPECT_EQ(moved.failed, script.failed) << script.name;
        // After a success errno carries no meaning, so it is compared only for failed scripts.
        if (script.failed) {
            EXPECT_EQ(errno, script.error) << script.name;
        }
    }
}

TEST(DescriptorIO, RetryAfterSignalRepeatsOnlyInterruptedFailures)
{
    int calls = 0;
    // The first two calls fail with EINTR and the third returns its argument, so the value 7 has
    // to be passed on again at each attempt.
    const auto failingTwice = [&](int value) {
        errno = ++calls <= 2 ? EINTR : 0;
        return calls <= 2 ? -1 : value;
    };
    EXPECT_EQ(RetryAfterSignal(-1, failingTwice, 7), 7);
    EXPECT_EQ(calls, 3);

    calls = 0;
    // EAGAIN is a failure but not an interruption, so it must come back after a single call with
    // errno intact.
    const auto busy = [&] {
        ++calls;
        errno = EAGAIN;
        return -1;
    };
    EXPECT_EQ(RetryAfterSignal(-1, busy), -1);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(calls, 1);
}

TEST(DescriptorIO, SignalInterruptingABlockedPipeWriteLosesNothing)
{
    const InterruptingSignal signal;
    Pipe pipe;
    // With the pipe full, the writer blocks before it has moved a byte, so the signal gives EINTR
    // and not a short count.
    const std::size_t filled = pipe.Fill();
    const std::string payload(100000, 'p');
    std::atomic<pid_t> tid{0};
    std::size_t written = 0;
    std::thread writer([&] {
        tid = ::gettid();
        written = WriteAll(pipe.Writing(), payload.data(), payload.size());
        // ReadAll below reads until the end of the data, which comes only once the writing end is
        // closed.
        pipe.CloseWriting();
    });
    // Must come before the pipe is read, since draining it would wake the writer without a signal.
    InterruptWhenAsleep(writer, tid);
    std::string text;
    EXPECT_TRUE(ReadAll(pipe.Reading(), text));
    // The byte count is a plain variable written by the thread, so it may be read only after the
    // join.
    writer.join();
    EXPECT_EQ(written, payload.size());
    EXPECT_EQ(text.size(), filled + payload.size());
    EXPECT_EQ(text.substr(filled), payload);
}

TEST(DescriptorIO, SignalInterruptingABlockedPipeReadLosesNothing)
{
    const InterruptingSignal signal;
    Pipe pipe;
    std::atomic<pid_t> tid{0};
    // The text is not empty at the start, which shows that ReadAll appends to it.
    std::string text = "kept:";
    bool read = false;
    std::thread reader([&] {
        tid = ::gettid();
        read = ReadAll(pipe.Reading(), text);
    });
    // Nothing has been written yet and the writing end is open, so the reader can only be blocked
    // when the signal arrives.
    InterruptWhenAsleep(reader, tid);
    ASSERT_EQ(WriteAll(pipe.Writing(), "abc", 3), 3u);
    pipe.CloseWriting();
    reader.join();
    EXPECT_TRUE(read);
    EXPECT_EQ(text, "kept:abc");
}

TEST(DescriptorIO, ReadsStopAtTheEndOrPastTheLimit)
{
    const TestSupport::TemporaryDirectory folder;
    const std::string path = (folder / "data").string();
    const std::string content(200000, 'd');
    TestSupport::WriteFile(path, content);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    char buffer[16] = {};
    // Only 200000 - 199990 = 10 bytes are left, so a 16-byte request comes back short without
    // being a failure.
    EXPECT_EQ(ReadAllAt(fd, buffer, sizeof buffer, 199990), 10);
    EXPECT_EQ(ReadAllAt(fd, buffer, sizeof buffer, 300000), 0);

    std::string limited;
    EXPECT_TRUE(ReadAll(fd, limited, 100000));
    // The limit is not an exact cut: reading stops once it has been passed, before the whole file
    // is read.
    EXPECT_GT(limited.size(), 100000u);
    EXPECT_LT(limited.size(), content.size());
    std::string rest;
    EXPECT_TRUE(ReadAll(fd, rest));
    // The first ReadAll must have started at 0, so the two reads at an offset did not move the
    // position, and the second ReadAll went on where the first stopped.
    EXPECT_EQ(limited + rest, content);
    ::close(fd);
}

TEST(DescriptorIO, WritesAtAnOffsetKeepThePosition)
{
    const TestSupport::TemporaryDirectory folder;
    const std::string path = (folder / "data").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WriteAll(fd, "abcdef", 6), 6u);
    // The position stays at 6 after this write at offset 1. The next write therefore adds "g"
    // behind "abcdef" and not behind "XY".
    EXPECT_EQ(WriteAllAt(fd, "XY", 2, 1), 2u);
    EXPECT_EQ(WriteAll(fd, "g", 1), 1u);
    ::close(fd);
    EXPECT_EQ(TestSupport::ReadFile(path), "aXYdefg");
}

TEST(DescriptorIO, FailuresKeepTheirError)
{
    char buffer[4];
    std::string text;
    // Cleared before each call, so that a leftover value cannot pass for the expected error.
    errno = 0;
    // The result is a byte count, so a failure at the start shows as 0 and only errno tells the
    // reason.
    EXPECT_EQ(WriteAll(-1, "x", 1), 0u);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    // This one returns -1 for a failure, because 0 already means the end of the file.
    EXPECT_EQ(ReadAllAt(-1, buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(errno, EBADF);
    errno = 0;
    EXPECT_FALSE(ReadAll(-1, text));
    EXPECT_EQ(errno, EBADF);
    EXPECT_TRUE(text.empty());
}
