// SyncTestSupport.h - helpers of the synchronisation tests: a worker thread, debug-output capture.
#pragma once

#include "Platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace SyncTest {

// A thread that runs the jobs given to it in order, so that a test decides which thread does what.
class Worker {
public:
    Worker() : m_thread([this] { Loop(); }) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker()
    {
        Post([this] { m_done = true; });
        m_thread.join();
    }

    // Queues `job` and returns the future of its result.
    template <class F> auto Start(F job) -> std::future<decltype(job())>
    {
        auto task = std::make_shared<std::packaged_task<decltype(job())()>>(job);
        Post([task] { (*task)(); });
        return task->get_future();
    }

    // Runs `job` on the worker and waits for its result.
    template <class F> auto Run(F job) -> decltype(job()) { return Start(job).get(); }

private:
    void Post(std::function<void()> job)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(job));
        m_ready.notify_one();
    }

    void Loop()
    {
        while (!m_done) {
            std::unique_lock<std::mutex> guard(m_lock);
            m_ready.wait(guard, [this] { return !m_jobs.empty(); });
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            guard.unlock();
            job();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_done = false;
    std::thread m_thread;
};

// Whether `work`, run on a thread of its own, ends within `limit`. A hang leaves that thread behind
// and fails the test instead of blocking the run.
inline bool FinishesWithin(std::function<void()> work, std::chrono::seconds limit = std::chrono::seconds(30))
{
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> done = finished->get_future();
    std::thread([work, finished] {
        work();
        finished->set_value();
    }).detach();
    return done.wait_for(limit) == std::future_status::ready;
}

// Collects the debugger output while it lives.
class DebugCapture {
public:
    DebugCapture()
    {
        Text().clear();
        Qor::Platform::SetDebugOutputSink(&Collect);
    }
    ~DebugCapture() { Qor::Platform::SetDebugOutputSink(nullptr); }

    std::string Captured() const
    {
        const std::lock_guard<std::mutex> guard(Lock());
        return Text();
    }

private:
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static void Collect(const char* text)
    {
        const std::lock_guard<std::mutex> guard(Lock());
        Text() += text;
    }
};

} // namespace SyncTest
