// LogQueueTests.cpp - the log queue and its writer thread: limits, drops, order, shut-down and the
// switch between buffered and synchronous delivery.
#include "LogTestSupport.h"

#include "Frame/Globals.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Log/LogManagerInternals.h"
#include "TestSupport/LogRecorder.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Qor::Core;
using LogTest::AwaitDelivery;
using TestSupport::BecomesTrue;

namespace {

// This manager is shared by the tests, and the first one expects buffering to be on, so a test
// that switches it off has to switch it on again before it ends.
LogManager& Manager() { return *LogManager::Instance(); }

// Records the messages of one log name; holds the writer inside the delivery of "block" until
// opened, and runs an action on the delivery of "act".
class GateHandler : public IQorLogHandler {
public:
    explicit GateHandler(const std::string& logName) : m_logName(logName) {}

    // An entry is recorded last, after any blocking or action. "block" is therefore missing from
    // Messages() while the writer is held, and whatever the action delivers comes before "act".
    void HandleLogEntry(const QorLogEntry& entry) override
    {
        // Entries of other log names are ignored, so the lists compared in the tests hold nothing
        // but the test's own messages.
        if (entry.LogName != m_logName) {
            return;
        }
        if (entry.Message == "block") {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_blocked = true;
            m_changed.notify_all();
            // Waiting releases the mutex, so Messages() and deliveries on other threads go on
            // meanwhile. There is no time limit: a test that sends "block" must call Open().
            m_changed.wait(lock, [this] { return m_open; });
        }
        if (entry.Message == "act" && action) {
            // Called without the mutex, because the action may log and have entries delivered to
            // this same handler, which locks it again.
            action();
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(entry.Message);
    }
    void LoggerTreeChanged() override {}

    bool WaitBlocked()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns at once if the writer is already blocked, since the flag is never reset.
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_blocked; });
    }
    void Open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Stays open for good: a later "block" passes straight through.
        m_open = true;
        m_changed.notify_all();
    }
    std::vector<std::string> Messages()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }

    // Read on the delivering thread without the mutex, so it may be changed only while no "act" is
    // queued or being delivered.
    std::function<void()> action;

private:
    const std::string m_logName;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_blocked = false;
    bool m_open = false;
    std::vector<std::string> m_messages;
};

// Registers a handler with a manager for the length of a scope.
class Registered {
public:
    // Keeps references only, so the manager and the handler must be declared before this object
    // and outlive it.
    Registered(LogManager& manager, IQorLogHandler& handler) : m_manager(manager), m_handler(handler)
    {
        m_manager.RegisterHandler(&m_handler);
    }
    ~Registered() { m_manager.UnregisterHandler(&m_handler); }

private:
    LogManager& m_manager;
    IQorLogHandler& m_handler;
};

// The upper end is excluded and a non-empty first goes in front: Numbers(0, 3, "block") gives
// "block", "0", "1", "2".
std::vector<std::string> Numbers(int from, int to, const std::string& first = "")
{
    std::vector<std::string> numbers;
    if (!first.empty()) {
        numbers.push_back(first);
    }
    for (int i = from; i < to; ++i) {
        numbers.push_back(std::to_string(i));
    }
    return numbers;
}

// Linux keeps at most 15 characters of a thread name, so "LogManager Thread" reads back as
// "LogManager Thre". If the file cannot be read the result is empty and matches no expected name.
std::string ProcComm(std::uint32_t threadId)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace

TEST(LogQueue, BufferingIsOnAndTheWriterThreadIsNamed)
{
    EXPECT_TRUE(Manager().GetBufferingMode());
    const boost::shared_ptr<Thread> writer = LogManagerInternals::Writer(Manager());
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->GetName(), "LogManager Thread");
    // Named when its run begins, right after it is RUNNING.
    EXPECT_TRUE(BecomesTrue([&] { return ProcComm(writer->GetThreadID()) == "LogManager Thre"; }));
}

TEST(LogQueue, FullQueueDropsTheNewestEntryAndCountsIt)
{
    GateHandler handler("LogQueue.Full");
    TestSupport::HandlerScope scope(handler);
    const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogQueue.Full");
    // The counter runs on over the life of the shared manager, so only the difference counts.
    const std::uint64_t droppedBefore = LogManagerInternals::DroppedEntries(Manager());
    logger->WriteLog(QorLogError, "block");
    ASSERT_TRUE(handler.WaitBlocked());
    ::testing::internal::CaptureStderr();
    // The writer is held with "block" already taken, so the queue starts empty and nothing drains
    // it: 0 to 2999 fill its 3000 places and entry 3000 is dropped.
    for (int i = 0; i < 3001; ++i) {
        logger->WriteLog(QorLogError, "%d", i);
    }
    const std::string reports = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(LogManagerInternals::QueuedEntries(Manager()), 3000u);
    EXPECT_EQ(LogManagerInternals::DroppedEntries(Manager()) - droppedBefore, 1u);
    EXPECT_NE(reports.find("high watermark (3000 items) reached hard limit (3000 items)"), std::string::npos);
    handler.Open();
    AwaitDelivery();
    // The queue refuses the newcomer and does not push out the oldest, so the list runs from 0 to
    // 2999 without a gap.
    EXPECT_EQ(handler.Messages(), Numbers(0, 3000, "block"));
}

TEST(LogQueue, EightProducersLoseOnlyCountedDropsAndKeepTheirOrder)
{
    TestSupport::RecordingHandler handler;
    TestSupport::HandlerScope scope(handler);
    constexpr int kThreads = 8;
    // 8 x 10000 = 80000 entries far exceed the 3000 places, so drops are allowed here as long as
    // each one is counted.
    constexpr int kEntries = 10000;
    const std::uint64_t droppedBefore = LogManagerInternals::DroppedEntries(Manager());
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([t] {
            const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogQueue.Producer" + std::to_string(t));
            for (int i = 0; i < kEntries; ++i) {
                logger->WriteLog(QorLogError, "%d", i);
            }
        });
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    std::uint64_t delivered = 0;
    for (int t = 0; t < kThreads; ++t) {
        int previous = -1;
        for (const QorLogEntry& entry : handler.EntriesOf("LogQueue.Producer" + std::to_string(t))) {
            const int number = std::stoi(entry.Message);
            // Numbers may be missing where entries were dropped, but those that arrive must keep
            // rising; starting from -1 lets 0 pass.
            ASSERT_GT(number, previous) << t;
            previous = number;
            ++delivered;
        }
    }
    EXPECT_EQ(delivered + (LogManagerInternals::DroppedEntries(Manager()) - droppedBefore),
              static_cast<std::uint64_t>(kThreads * kEntries));
}

TEST(LogQueue, BurstsWithinTheQueuesRoomLoseNothing)
{
    TestSupport::RecordingHandler handler;
    TestSupport::HandlerScope scope(handler);
    constexpr int kThreads = 8;
    // One round is 8 x 300 = 2400 entries, which fit into the 3000 places even if the writer takes
    // none of them meanwhile.
    constexpr int kBurst = 300;
    constexpr int kRounds = 10;
    const std::uint64_t droppedBefore = LogManagerInternals::DroppedEntries(Manager());
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t) {
            producers.emplace_back([t, round] {
                const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogQueue.Paced" + std::to_string(t));
                for (int i = 0; i < kBurst; ++i) {
                    // Numbers continue across rounds: in round 2 the entry with i = 5 is 605, so
                    // each thread ends up with 0 to 2999 in order.
                    logger->WriteLog(QorLogError, "%d", round * kBurst + i);
                }
            });
        }
        for (std::thread& producer : producers) {
            producer.join();
        }
        // Empties the queue before the next round; two rounds together would be 4800 entries and
        // could overflow it.
        AwaitDelivery();
    }
    EXPECT_EQ(LogManagerInternals::DroppedEntries(Manager()), droppedBefore);
    for (int t = 0; t < kThreads; ++t) {
        std::vector<std::string> messages;
        for (const QorLogEntry& entry : handler.EntriesOf("LogQueue.Paced" + std::to_string(t))) {
            messages.push_back(entry.Message);
        }
        EXPECT_EQ(messages, Numbers(0, kRounds * kBurst)) << t;
    }
}

TEST(LogQueue, EveryEntryQueuedBeforeShutdownIsDelivered)
{
    Global<LogManager> global("LogQueueShutdown"); // a manager of this test's own
    LogManager& manager = *global.Get();
    GateHandler handler("LogQueue.Shutdown");
    const Registered registered(manager, handler);
    const boost::shared_ptr<Thread> writer = LogManagerInternals::Writer(manager);
    LogManagerInternals::Write(manager, QorLogError, "LogQueue.Shutdown", "block");
    ASSERT_TRUE(handler.WaitBlocked());
    // 500 entries stay well below the queue's limit, so none may be missing at the end.
    for (int i = 0; i < 500; ++i) {
        LogManagerInternals::Write(manager, QorLogError, "LogQueue.Shutdown", std::to_string(i));
    }
    // Shutdown waits for the writer, which is held until Open() is called below, so it needs a
    // thread of its own.
    std::thread shutdown([&] { manager.Shutdown(); });
    // The writer is released only after it has been told to stop. Everything after "block" is thus
    // delivered with the stop already requested.
    EXPECT_TRUE(BecomesTrue([&] { return writer->MustStop(); }));
    handler.Open();
    shutdown.join();
    EXPECT_EQ(handler.Messages(), Numbers(0, 500, "block"));
    EXPECT_FALSE(writer->IsAlive());
}

TEST(LogQueue, SwitchingBufferingOffDeliversWhatIsQueuedEvenWithTheWriterStuck)
{
    GateHandler handler("LogQueue.Off");
    TestSupport::HandlerScope scope(handler);
    const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogQueue.Off");
    logger->WriteLog(QorLogError, "block");
    ASSERT_TRUE(handler.WaitBlocked());
    for (int i = 0; i < 5; ++i) {
        logger->WriteLog(QorLogError, "%d", i);
    }
    // The calling thread takes over the queue and delivers it itself. "block" is not in the list
    // yet, because the held writer records it only after Open().
    Manager().SetBufferingMode(false);
    EXPECT_FALSE(Manager().GetBufferingMode());
    EXPECT_EQ(handler.Messages(), Numbers(0, 5)); // delivered here while the writer is held
    logger->WriteLog(QorLogError, "sync");
    EXPECT_EQ(handler.Messages().back(), "sync");
    handler.Open();
    Manager().SetBufferingMode(true); // waits for the held writer to end first
    logger->WriteLog(QorLogError, "buffered");
    AwaitDelivery();
    const std::vector<std::string> messages = handler.Messages();
    // Five numbers, "sync", then "block" once the writer is released, and "buffered": eight in
    // all.
    ASSERT_EQ(messages.size(), 8u);
    EXPECT_EQ(messages.back(), "buffered");
}

TEST(LogQueue, SwitchingBufferingOffOnTheWriterThreadDeliversAtOnce)
{
    GateHandler handler("LogQueue.OnWriter");
    TestSupport::HandlerScope scope(handler);
    const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogQueue.OnWriter");
    std::atomic<bool> switched{false};
    handler.action = [&] {
        for (int i = 0; i < 3; ++i) {
            logger->WriteLog(QorLogError, "inner %d", i); // queued: buffering is still on
        }
        Manager().SetBufferingMode(false);
        switched.store(true);
    };
    // Holds the writer until "act" and the five numbers are all queued, so that it takes them
    // together when it goes on.
    logger->WriteLog(QorLogError, "block");
    ASSERT_TRUE(handler.WaitBlocked());
    logger->WriteLog(QorLogError, "act");
    for (int i = 0; i < 5; ++i) {
        logger->WriteLog(QorLogError, "%d", i);
    }
    handler.Open();
    // "block", three inner entries, "act" and five numbers make ten. Waiting for all of them also
    // means the action has ended.
    ASSERT_TRUE(BecomesTrue([&] { return handler.Messages().size() == 10; }));
    EXPECT_TRUE(switched.load());
    EXPECT_FALSE(Manager().GetBufferingMode());
    // The action delivered what it had queued before "act" was recorded; the writer had already
    // taken "act" and the numbers from the queue, and delivers them in order.
    EXPECT_EQ(handler.Messages(), (std::vector<std::string>{"block", "inner 0", "inner 1", "inner 2", "act", "0", "1",
                                                            "2", "3", "4"}));
    handler.action = nullptr;
    // Restores the mode that later tests on the shared manager expect.
    Manager().SetBufferingMode(true);
    logger->WriteLog(QorLogError, "after");
    AwaitDelivery();
    EXPECT_EQ(handler.Messages().back(), "after");
}

// The writer held past the shut-down's 10 s wait is left behind; the manager is destroyed while it
// is still inside a delivery, and what the writer uses afterwards is still there.
TEST(LogQueue, WriterLeftBehindAtShutdownOutlivesItsManager)
{
    // Declared outside the manager's block, because the writer is still inside this handler when
    // the manager is destroyed.
    GateHandler handler("LogQueue.LeftBehind");
    boost::shared_ptr<Thread> writer;
    {
        Global<LogManager> global("LogQueueLeftBehind");
        LogManager& manager = *global.Get();
        // Registered directly and never taken back: the writer must still find the handler for
        // "queued" after the manager is gone, which a Registered object would prevent.
        manager.RegisterHandler(&handler);
        writer = LogManagerInternals::Writer(manager);
        LogManagerInternals::Write(manager, QorLogError, "LogQueue.LeftBehind", "block");
        ASSERT_TRUE(handler.WaitBlocked());
        LogManagerInternals::Write(manager, QorLogError, "LogQueue.LeftBehind", "queued");
        // Gives up on the held writer and returns, so the thread is still alive afterwards with
        // one entry waiting.
        manager.Shutdown();
        EXPECT_TRUE(writer->IsAlive());
    }
    handler.Open();
    const Elapse limit(30, Elapse::Seconds);
    // The writer must have ended before the messages are compared and before the handler goes out
    // of scope.
    EXPECT_TRUE(writer->WaitFor(&limit));
    EXPECT_EQ(handler.Messages(), (std::vector<std::string>{"block", "queued"}));
}
