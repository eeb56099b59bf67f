// Watchdog.h - bounded waits for work that may hang: the process ends with a message instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace TestSupport {

// Ends the process (abort, after a message on standard error naming `what` and the running test)
// unless it is destroyed within `limit`. A hang in the watched scope then fails the test run rather
// than blocking it, and no thread is left behind that still refers to the test's frame.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds limit, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Generous enough for a loaded machine and a sanitizer build.
    static constexpr std::chrono::milliseconds kDefaultLimit{std::chrono::seconds(60)};

private:
    void Watch(std::chrono::milliseconds limit);

    const std::string m_what;
    const std::string m_test;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};

// Runs work() on the calling thread under a Watchdog and returns its result; an exception of work()
// goes on to the caller.
template <class F>
decltype(auto) FinishWithin(F&& work, const std::string& what, std::chrono::milliseconds limit = Watchdog::kDefaultLimit)
{
    const Watchdog watchdog(limit, what);
    return std::forward<F>(work)();
}

// Whether condition() becomes true within `limit`; it is polled on the calling thread, yielding in
// between, and is not called again once it was true or the limit has passed.
bool BecomesTrue(const std::function<bool()>& condition, std::chrono::milliseconds limit = Watchdog::kDefaultLimit);

} // namespace TestSupport
