// LogLockingTests.cpp - logging under contention: handlers that ask for loggers or raise warnings
// while other threads make loggers and exchange services or handlers, concurrent shut-downs, and
// paths of any length.
#include "LogTestSupport.h"

#include "Frame/Globals.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Infrastructure/QorCore/Warning.h"
#include "Log/DefaultLogService.h"
#include "TestSupport/LogRecorder.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace Qor::Core;
using TestSupport::RecordingHandler;
using LogTest::RecordingService;
using LogTest::TestLogger;

namespace {

QOR_WARNING_CLASS(HandlerWarning, "raised by a handler %1%");

constexpr auto kGenerous = std::chrono::seconds(60);

// A one-shot signal with bounded waits.
class Gate {
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kGenerous, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// The scheduler state of one thread of this process ('S' while it sleeps in a wait).
char ThreadState(std::uint32_t threadId)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::string::size_type end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
}

// A thread that records its id and whether it has finished.
class Worker {
public:
    explicit Worker(std::function<void()> body)
        : m_thread([this, body] {
              m_id.store(Thread::GetCurrentId());
              body();
              m_finished.store(true);
          })
    {
    }
    ~Worker() { m_thread.join(); }

    // Waits until the thread sleeps in a wait (or has finished); false after the limit.
    bool WaitUntilBlocked() const
    {
        const auto end = std::chrono::steady_clock::now() + kGenerous;
        while (std::chrono::steady_clock::now() < end) {
            if (m_finished.load() || (m_id.load() != 0 && ThreadState(m_id.load()) == 'S')) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }
    bool Finished() const { return m_finished.load(); }

private:
    std::atomic<std::uint32_t> m_id{0};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

// On the entry of its trigger logger it says so, waits for the gate and then runs its action on
// the delivering thread, which holds the service locks as a reader meanwhile.
class BlockingHandler : public RecordingHandler {
public:
    BlockingHandler(std::string trigger, std::function<void()> action)
        : m_trigger(std::move(trigger)), m_action(std::move(action))
    {
    }
    void HandleLogEntry(const QorLogEntry& entry) override
    {
        RecordingHandler::HandleLogEntry(entry);
        if (entry.LogName == m_trigger) {
            inside.Open();
            go.Wait();
            m_action();
            actionDone.store(true);
        }
    }
    Gate inside;
    Gate go;
    std::atomic<bool> actionDone{false};

private:
    std::string m_trigger;
    std::function<void()> m_action;
};

LogManager& Manager() { return *LogManager::Instance(); }

} // namespace

// The handler's thread holds the service lock as a reader, the installer waits for it as a writer,
// and a third thread makes a new logger meanwhile; then the handler asks for a new logger itself.
TEST(LogLocking, HandlerMakesALoggerWhileAServiceIsInstalledAndAnotherThreadMakesOne)
{
    static int run = 0; // new paths on every run of the test
    const std::string suffix = std::to_string(++run);
    struct Case {
        std::string name;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"GetLogger" + suffix, [suffix] { Manager().GetLogger("LogLocking.FromHandler" + suffix); }},
        {"warning" + suffix,
         [suffix] { HandlerWarning("x").RaiseWarning(QOR_CODE_CONTEXT(), "LogLocking.WarningFromHandler" + suffix); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockingHandler handler("LogLocking.Trigger", c.action);
        TestSupport::HandlerScope handlerScope(handler);
        RecordingService service;
        const boost::shared_ptr<Logger> trigger = Manager().GetLogger("LogLocking.Trigger");
        {
            const TestSupport::Watchdog watchdog(2 * kGenerous, "a handler making a logger during an install");
            Worker writer([&] { trigger->WriteLog(QorLogError, "blocks"); });
            ASSERT_TRUE(handler.inside.Wait());
            Worker installer([&] { Manager().InstallLogService(service); });
            ASSERT_TRUE(installer.WaitUntilBlocked());
            Worker maker([&c] { Manager().GetLogger("LogLocking.Concurrent." + c.name); });
            ASSERT_TRUE(maker.WaitUntilBlocked());
            handler.go.Open();
        }
        EXPECT_TRUE(handler.actionDone.load());
        EXPECT_EQ(service.loggers.count("LogLocking.Concurrent." + c.name), 1u);
        Manager().UninstallLogService(service);
    }
}

// As above inside the default service: the handler registers a logger while another thread's new
// logger makes the tree grow and a third registers a handler.
TEST(LogLocking, TreeChangeIsToldWithoutTheTreeLock)
{
    DefaultLogService service;
    TestLogger fromHandler("Tree.FromHandler");
    BlockingHandler handler("Tree.Trigger", [&] { service.RegisterLogger(&fromHandler); });
    service.RegisterHandler(&handler);
    RecordingHandler other;
    TestLogger concurrent("Tree.Concurrent");
    {
        const TestSupport::Watchdog watchdog(2 * kGenerous, "a handler registering a logger while the tree changes");
        QorLogEntry entry;
        entry.LogName = "Tree.Trigger";
        Worker writer([&] { service.LogEntry(entry); });
        ASSERT_TRUE(handler.inside.Wait());
        Worker registrar([&] { service.RegisterHandler(&other); });
        ASSERT_TRUE(registrar.WaitUntilBlocked());
        Worker maker([&] { service.RegisterLogger(&concurrent); });
        ASSERT_TRUE(maker.WaitUntilBlocked());
        handler.go.Open();
    }
    EXPECT_TRUE(handler.actionDone.load());
    EXPECT_TRUE(service.Exists("Tree.FromHandler"));
    EXPECT_TRUE(service.Exists("Tree.Concurrent"));
    EXPECT_GE(handler.TreeChanges(), 1);
    service.UnregisterHandler(&handler);
    service.UnregisterHandler(&other);
}

TEST(LogLocking, UninstallingAnInactiveServiceDoesNotWaitForADelivery)
{
    RecordingService inactive;
    BlockingHandler handler("LogLocking.Delivering", [] { Manager().GetLogger("LogLocking.AfterUninstall"); });
    TestSupport::HandlerScope handlerScope(handler);
    const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogLocking.Delivering");
    const TestSupport::Watchdog watchdog(2 * kGenerous, "an uninstall during a delivery");
    Worker writer([&] { logger->WriteLog(QorLogError, "blocks"); });
    ASSERT_TRUE(handler.inside.Wait());
    std::future<void> uninstalled =
        std::async(std::launch::async, [&] { Manager().UninstallLogService(inactive); });
    const bool returned = uninstalled.wait_for(kGenerous) == std::future_status::ready;
    handler.go.Open();
    uninstalled.get();
    EXPECT_TRUE(returned) << "the uninstall waited for the delivery";
}

namespace {

// Blocks in its first UnregisterLogger until the gate opens; then records like its base.
class BlockingService : public RecordingService {
public:
    void UnregisterLogger(IQorLogger* logger) override
    {
        if (!m_blocked.exchange(true)) {
            inside.Open();
            go.Wait();
        }
        RecordingService::UnregisterLogger(logger);
    }
    Gate inside;
    Gate go;

private:
    std::atomic<bool> m_blocked{false};
};

} // namespace

TEST(LogShutdown, ConcurrentCallReturnsOnlyOnceTheFirstHasFinished)
{
    Global<LogManager> global("LogConcurrentShutdownTests"); // a manager of this test's own
    LogManager& manager = *global.Get();
    BlockingService service;
    manager.InstallLogService(service);
    for (const char* path : {"Shut.A", "Shut.B", "Shut.C"}) {
        manager.GetLogger(path);
    }
    ASSERT_EQ(service.loggers.size(), 3u);
    std::atomic<std::size_t> leftWhenSecondReturned{99};
    {
        const TestSupport::Watchdog watchdog(2 * kGenerous, "two concurrent shut-downs");
        Worker first([&] { manager.Shutdown(); });
        ASSERT_TRUE(service.inside.Wait());
        Worker second([&] {
            manager.Shutdown();
            leftWhenSecondReturned.store(service.loggers.size());
        });
        ASSERT_TRUE(second.WaitUntilBlocked());
        service.go.Open();
    }
    EXPECT_EQ(leftWhenSecondReturned.load(), 0u);
    manager.UninstallLogService(service);
}

namespace {

// Shuts its manager down again from inside each UnregisterLogger.
class ReenteringService : public RecordingService {
public:
    explicit ReenteringService(LogManager& manager) : m_manager(manager) {}
    void UnregisterLogger(IQorLogger* logger) override
    {
        ++reentered;
        m_manager.Shutdown();
        RecordingService::UnregisterLogger(logger);
    }
    int reentered = 0;

private:
    LogManager& m_manager;
};

} // namespace

TEST(LogShutdown, CallFromInsideTheShutdownOnItsThreadReturnsAtOnce)
{
    Global<LogManager> global("LogReenteredShutdownTests");
    LogManager& manager = *global.Get();
    ReenteringService service(manager);
    manager.InstallLogService(service);
    manager.GetLogger("Reentered.A");
    manager.GetLogger("Reentered.B");
    {
        const TestSupport::Watchdog watchdog(2 * kGenerous, "a shut-down re-entered from a service");
        manager.Shutdown();
    }
    EXPECT_EQ(service.reentered, 2);
    EXPECT_TRUE(service.loggers.empty());
    manager.UninstallLogService(service);
}

namespace {

// The peak resident size of the process so far, in bytes.
long PeakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

} // namespace

// Each node used to keep its whole path: 100 KB of components took gigabytes.
TEST(LogRegistry, PathOf100KBTakesMemoryLinearInItsLength)
{
    struct Case {
        const char* name;
        std::string path;
        std::string lastName;
    };
    std::string components;
    while (components.size() < 100000) {
        components += components.empty() ? "a" : ".b";
    }
    const std::string oneName(100000, 'n');
    const Case cases[] = {{"components", components, "b"}, {"one name", oneName, oneName}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long before = PeakResidentBytes();
        {
            Global<LogManager> global("LogLongPathTests"); // a manager (and tree) of this test's own
            LogManager& manager = *global.Get();
            const boost::shared_ptr<Logger> logger = manager.GetLogger(c.path);
            ASSERT_TRUE(logger);
            EXPECT_EQ(logger->GetPath(), c.path);
            EXPECT_EQ(logger->GetName(), c.lastName);
            EXPECT_EQ(manager.GetLogger(c.path), logger);
            EXPECT_TRUE(manager.Exists(c.path));
            manager.SetSeverityFilters("", 2); // narrows every node below the root
            EXPECT_EQ(manager.GetSeverityFilters(c.path), 2u);
        }
        // Linear: a few megabytes (more with sanitizers); quadratic: gigabytes.
        EXPECT_LT(PeakResidentBytes() - before, 512L * 1024 * 1024);
    }
}
