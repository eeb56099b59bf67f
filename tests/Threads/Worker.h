// Worker.h - a worker thread that the thread tests hand jobs to.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace ThreadsTest {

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

} // namespace ThreadsTest
