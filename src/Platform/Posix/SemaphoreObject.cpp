// SemaphoreObject.cpp - the semaphore's sleeps and wake-ups on a futex over the low half of its word.
#include "Platform/SemaphoreObject.h"

#include "Platform/OsThread.h"
#include "Platform/SpinPause.h"

#include <cerrno>
#include <ctime>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Qor {
namespace Platform {

static_assert(std::atomic<std::uint64_t>::is_always_lock_free && sizeof(std::atomic<std::uint64_t>) == 8,
              "the semaphore's word is a plain 64-bit word");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the units are the word's first four bytes");

// Counts the calling thread among the sleepers until it takes a unit (in the same step) or leaves,
// also when a cancellation unwinds it.
class SemaphoreObject::SleeperMark {
public:
    explicit SleeperMark(std::atomic<std::uint64_t>& word) : m_word(word), m_counted(true)
    {
        m_word.fetch_add(kOneSleeper);
    }
    ~SleeperMark()
    {
        if (m_counted) {
            m_word.fetch_sub(kOneSleeper);
        }
    }
    SleeperMark(const SleeperMark&) = delete;
    SleeperMark& operator=(const SleeperMark&) = delete;

    bool TakeAndLeave()
    {
        std::uint64_t word = m_word.load(std::memory_order_relaxed);
        while (Units(word) != 0) {
            if (m_word.compare_exchange_weak(word, word - 1 - kOneSleeper, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                m_counted = false;
                return true;
            }
        }
        return false;
    }

private:
    std::atomic<std::uint64_t>& m_word;
    bool m_counted;
};

namespace {

constexpr int kSpins = 100;

std::uint32_t* UnitsWord(std::atomic<std::uint64_t>& word) { return reinterpret_cast<std::uint32_t*>(&word); }

timespec MonotonicDeadline(std::uint32_t milliseconds)
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nanoseconds = now.tv_nsec + (milliseconds % 1000) * 1000000LL;
    timespec deadline;
    deadline.tv_sec = now.tv_sec + milliseconds / 1000 + nanoseconds / 1000000000LL;
    deadline.tv_nsec = nanoseconds % 1000000000LL;
    return deadline;
}

// Sleeps while the units are 0, until `deadline` on the monotonic clock (none: no limit); 0 or -1
// with errno. The system call runs with asynchronous cancellation, as the system's own
// cancellation points run theirs, so a cancellation acts on a sleeper at once. Nothing in this
// frame needs unwinding; the caller's frames clean up.
__attribute__((noinline)) long SleepOnUnits(std::uint32_t* units, const timespec* deadline)
{
    int previous = PTHREAD_CANCEL_DEFERRED;
    ::pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &previous);
    const long status = ::syscall(SYS_futex, units, FUTEX_WAIT_BITSET_PRIVATE, 0u, deadline, nullptr,
                                  FUTEX_BITSET_MATCH_ANY);
    const int error = errno;
    ::pthread_setcanceltype(previous, &previous);
    errno = error;
    return status;
}

} // namespace

WaitOutcome SemaphoreObject::WaitContended(std::uint32_t milliseconds)
{
    if (!m_valid) {
        return WaitFailed(EBADF);
    }
    if (milliseconds == 0) {
        return WaitOutcome{WAIT_TIMEOUT, 0};
    }
    const bool bounded = milliseconds != INFINITE;
    const timespec deadline = bounded ? MonotonicDeadline(milliseconds) : timespec{};
    // A short spin first: a unit that comes within it costs neither side a system call.
    for (int spin = 0; spin < kSpins; ++spin) {
        SpinPause();
        if (TryTake()) {
            return WaitOutcome{WAIT_OBJECT_0, 0};
        }
    }
    SleeperMark sleeper(m_word);
    for (;;) {
        if (sleeper.TakeAndLeave()) {
            return WaitOutcome{WAIT_OBJECT_0, 0};
        }
        const long status =
            AtCancellationPoint([&] { return SleepOnUnits(UnitsWord(m_word), bounded ? &deadline : nullptr); });
        if (status != 0 && errno == ETIMEDOUT) {
            return WaitOutcome{WAIT_TIMEOUT, 0};
        }
        if (status != 0 && errno != EAGAIN && errno != EINTR) {
            return WaitFailed(errno);
        }
    }
}

bool SemaphoreObject::Refuse(std::uint32_t amount) const
{
    errno = !m_valid ? EBADF : amount == 0 ? EINVAL : EOVERFLOW;
    return false;
}

void SemaphoreObject::Wake(std::uint32_t amount)
{
    ::syscall(SYS_futex, UnitsWord(m_word), FUTEX_WAKE_PRIVATE, static_cast<int>(amount),
              nullptr, nullptr, 0);
}

} // namespace Platform
} // namespace Qor
