// KernelMutex.cpp - the mutex stand-in: an atomic owner word, a short spin, then a sleep in slices.
#include "Platform/KernelMutex.h"

#include "Platform/OsThread.h"
#include "Platform/SpinPause.h"
#include "Platform/WaitDeadline.h"
#include "Platform/WaitResult.h"

#include <cerrno>

namespace Qor {
namespace Platform {

namespace {

// An owner that ended is noticed when a slice of the wait expires, and before a time-out.
constexpr std::chrono::milliseconds kLivenessSlice(50);

constexpr int kSpins = 64;

} // namespace

// A thread counted among the sleepers while it may sleep, so that releases know to wake one.
class KernelMutex::Sleeper {
public:
    explicit Sleeper(std::atomic<std::uint32_t>& count) : m_count(count) { m_count.fetch_add(1); }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;
    ~Sleeper() { m_count.fetch_sub(1); }

private:
    std::atomic<std::uint32_t>& m_count;
};

WaitOutcome KernelMutex::WaitContended(std::uint32_t self, std::uint32_t milliseconds)
{
    for (int spin = 0; milliseconds != 0 && spin < kSpins; ++spin) {
        SpinPause();
        if (m_owner.load(std::memory_order_relaxed) == 0 && TryClaim(self)) {
            return WaitOutcome{WAIT_OBJECT_0, 0};
        }
    }
    return Sleep(self, milliseconds);
}

WaitOutcome KernelMutex::Sleep(std::uint32_t self, std::uint32_t milliseconds)
{
    const WaitDeadline deadline(milliseconds);
    StdUniqueLock guard(m_lock);
    const Sleeper sleeper(m_sleepers);
    for (;;) {
        if (TryClaim(self)) {
            return WaitOutcome{WAIT_OBJECT_0, 0};
        }
        const bool expired = deadline.Expired();
        m_wakePending.store(false); // the next release wakes a sleeper again
        const bool sliceEnded = expired || AtCancellationPoint([&] {
            return m_released.wait_until(guard.Native(), deadline.NextWake(kLivenessSlice)) == std::cv_status::timeout;
        });
        if (sliceEnded && TakeFromEnded(self)) {
            return WaitOutcome{WAIT_ABANDONED, 0};
        }
        m_wakePending.store(false);
        if (expired) {
            if (m_owner.load() == 0) {
                m_released.notify_one(); // a release that woke this thread goes to another
            }
            return WaitOutcome{WAIT_TIMEOUT, 0};
        }
    }
}

bool KernelMutex::TakeFromEnded(std::uint32_t self)
{
    std::uint32_t owner = m_owner.load();
    if (owner == 0 || ThreadIsAlive(owner) || !m_owner.compare_exchange_strong(owner, self)) {
        return false;
    }
    m_depth.store(1, std::memory_order_relaxed);
    return true;
}

bool KernelMutex::RefuseRelease()
{
    errno = EPERM;
    return false;
}

void KernelMutex::WakeSleeper()
{
    if (!m_wakePending.exchange(true)) {
        // Taking the lock once orders this wake after any sleeper's last test of the owner.
        { const StdLock guard(m_lock); }
        m_released.notify_one();
    }
}

} // namespace Platform
} // namespace Qor
