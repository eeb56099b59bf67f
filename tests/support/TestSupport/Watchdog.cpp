// Watchdog.cpp - a thread that ends the process when the scope it watches does not end in time.
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace TestSupport {

namespace {

// Bounds how long a test may wait. A Watchdog starts a thread that sleeps on a condition variable
// until the destructor sets m_done or the limit passes, and in the latter case aborts the process.
// BecomesTrue instead polls on the calling thread and reports a missed limit as false.
std::string RunningTest()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test == nullptr ? "no test" : std::string(test->test_suite_name()) + "." + test->name();
}

} // namespace

// The thread uses the lock, condition and flag at once, so m_thread must stay the last member
// declared. The test's name is taken here, on the constructing thread.
Watchdog::Watchdog(std::chrono::milliseconds limit, std::string what)
    : m_what(std::move(what)), m_test(RunningTest()), m_thread([this, limit] { Watch(limit); })
{
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock, so the change cannot slip in between Watch testing the flag and
        // going to sleep.
        m_done = true;
    }
    m_changed.notify_one();
    m_thread.join();
}

void Watchdog::Watch(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The flag is tested before the first sleep and after each wake-up, so an early finish is not
    // missed and a spurious wake-up does not count.
    if (m_changed.wait_for(guard, limit, [this] { return m_done; })) {
        return;
    }
    std::fprintf(stderr, "Watchdog: %s did not finish within %lld ms (in %s); ending the process\n", m_what.c_str(),
                 static_cast<long long>(limit.count()), m_test.c_str());
    std::fflush(stderr);
    std::abort();
}

bool BecomesTrue(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The clock is read only after a failed check, so the condition is tried at least once,
        // even with a limit of zero.
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

} // namespace TestSupport
