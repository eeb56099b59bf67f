// LogProbe.cpp - a client program that logs while the library unloads and after it shut down.
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/Singleton.h"
#include "Platform/DebugOutput.h"
#include "TestSupport/ProbeMain.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Qor::Core;

namespace {

// Deliberately leaked: the program's own statics are destroyed before the library unloads.
boost::shared_ptr<Logger>& g_logger = *new boost::shared_ptr<Logger>;

// Destroyed by the library's shut-down, which the unload handler runs when the client did not.
class LogsWhenDestroyed : public Singleton<LogsWhenDestroyed> {
public:
    ~LogsWhenDestroyed() override
    {
        std::printf("unloading: %d, new logger: %s\n", IsUnloading() ? 1 : 0,
                    LogManager::Instance()->GetLogger("Probe.New") ? "yes" : "none");
        g_logger->WriteLog(QorLogWarning, "from %s", "a destructor");
    }
};

void IgnoreDebugText(const char*) {}

// Starts the library with a logger of its own, runs `body` and says "main done" when it returns.
TestSupport::ProbeMode ClientMain(void (*body)())
{
    return [body](const std::vector<std::string>&) {
        Qor::Platform::SetDebugOutputSink(&IgnoreDebugText);
        InitializeQorCore();
        g_logger = LogManager::Instance()->GetLogger("Probe.Unload");
        body();
        std::printf("main done\n");
        return 0;
    };
}

void LogAtUnload() { LogsWhenDestroyed::Instance(); }

void LogAfterShutdown()
{
    ShutdownQorCore();
    std::printf("manager: %s\n", LogManager::Instance() ? "present" : "none");
    g_logger->WriteLog(QorLogError, "after %d", 1);
    std::printf("\n");
    g_logger->WriteLog(QorLogDebug, "filtered");
}

// Holds the writer thread inside the delivery of "hold" until released, past the shut-down's wait
// for the writer; then, resumed, uses the manager it was given through the pointer read before.
class HoldingHandler : public IQorLogHandler {
public:
    explicit HoldingHandler(LogManager* manager) : m_manager(manager) {}

    void HandleLogEntry(const QorLogEntry& entry) override
    {
        if (entry.Message != "hold") {
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_released; });
        std::printf("late logger: %s\n", m_manager->GetLogger("Probe.Late") ? "yes" : "none");
        m_manager->Shutdown();
        std::printf("late shutdown returned\n");
        m_done = true;
        m_changed.notify_all();
    }
    void LoggerTreeChanged() override {}

    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_held; });
    }
    bool ReleaseAndWaitDone()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
        return m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_done; });
    }

private:
    LogManager* const m_manager;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    bool m_done = false;
};

// The library shuts down while a handler holds the writer: the writer is left behind, and the
// handler goes on with the manager once released.
void ResumeHandlerAfterShutdown()
{
    HoldingHandler& handler = *new HoldingHandler(LogManager::Instance()); // kept to the end of the process
    LogManager::Instance()->RegisterHandler(&handler);
    g_logger->WriteLog(QorLogError, "hold");
    if (!handler.WaitHeld()) {
        std::exit(3);
    }
    ShutdownQorCore();
    std::printf("manager: %s\n", LogManager::Instance() ? "present" : "none");
    if (!handler.ReleaseAndWaitDone()) {
        std::exit(3);
    }
}

// Takes every entry and does nothing with it, so that racing producers write no log file.
class DroppingHandler : public IQorLogHandler {
public:
    void HandleLogEntry(const QorLogEntry&) override {}
    void LoggerTreeChanged() override {}
};

// Kept to the end of the process, and the log manager's removal does not unregister it.
DroppingHandler& g_droppingHandler = *new DroppingHandler;

constexpr int kProducers = 8;
constexpr std::uint64_t kRounds = 200;

// Rounds written by each producer, and whether the producers are to stop.
std::array<std::atomic<std::uint64_t>, kProducers> g_rounds{};
std::atomic<bool> g_stop{false};

// Logs one entry a round until told to stop, reaching the manager in one of the ways a client does:
// looking it up for every entry, through a logger kept from the start, or through the manager's
// pointer read once at the start.
void Produce(int index, LogManager* kept)
{
    const std::string path = "Probe.Race." + std::to_string(index);
    const boost::shared_ptr<Logger> logger = kept->GetLogger(path);
    for (std::uint64_t round = 0; !g_stop.load(); ++round) {
        switch (index % 3) {
        case 0:
            if (LogManager* manager = LogManager::Instance()) {
                if (const boost::shared_ptr<Logger> found = manager->GetLogger(path)) {
                    found->WriteLog(QorLogError, "round %llu", static_cast<unsigned long long>(round));
                }
            }
            break;
        case 1:
            logger->WriteLog(QorLogError, "round %llu", static_cast<unsigned long long>(round));
            break;
        default:
            if (const boost::shared_ptr<Logger> found = kept->GetLogger(path)) {
                found->WriteLog(QorLogError, "round %llu", static_cast<unsigned long long>(round));
            }
            kept->SetSeverityFilters(path, kept->GetSeverityFilters(path));
            break;
        }
        g_rounds[index].fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// Whether every producer has written `rounds` more rounds than `before` within a minute.
bool ProducersWrote(const std::array<std::uint64_t, kProducers>& before, std::uint64_t rounds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (int index = 0; index < kProducers; ++index) {
        while (g_rounds[index].load() < before[index] + rounds) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

std::array<std::uint64_t, kProducers> RoundsSoFar()
{
    std::array<std::uint64_t, kProducers> rounds{};
    for (int index = 0; index < kProducers; ++index) {
        rounds[index] = g_rounds[index].load();
    }
    return rounds;
}

// A logger without a manager writes to standard output, which the racing modes send nowhere: only
// their exit status tells.
std::vector<std::thread> StartProducers()
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
    Qor::Platform::SetDebugOutputSink(&IgnoreDebugText);
    InitializeQorCore();
    LogManager::Instance()->RegisterHandler(&g_droppingHandler);
    std::vector<std::thread> producers;
    for (int index = 0; index < kProducers; ++index) {
        producers.emplace_back(&Produce, index, LogManager::Instance());
    }
    return producers;
}

// Returns from main while the producers, detached, still log: the exit handlers and the library's
// statics go while they run.
int ExitWhileLogging(const std::vector<std::string>&)
{
    for (std::thread& producer : StartProducers()) {
        producer.detach();
    }
    if (!ProducersWrote(RoundsSoFar(), kRounds)) {
        return 3;
    }
    return 0;
}

// Shuts the library down while the producers log, lets them go on for a while, then stops them.
int ShutdownWhileLogging(const std::vector<std::string>&)
{
    std::vector<std::thread> producers = StartProducers();
    if (!ProducersWrote(RoundsSoFar(), kRounds)) {
        return 3;
    }
    ShutdownQorCore();
    const bool wrote = ProducersWrote(RoundsSoFar(), kRounds);
    g_stop.store(true);
    for (std::thread& producer : producers) {
        producer.join();
    }
    return wrote && LogManager::Instance() == nullptr ? 0 : 3;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {{"unload", ClientMain(&LogAtUnload)},
            {"after-shutdown", ClientMain(&LogAfterShutdown)},
            {"handler-after-shutdown", ClientMain(&ResumeHandlerAfterShutdown)},
            {"exit-while-logging", ExitWhileLogging},
            {"shutdown-while-logging", ShutdownWhileLogging}};
}
