// LogManagerTests.cpp - the log manager: logger registry, handlers, services and delivery.
#include "LogTestSupport.h"

#include "Frame/Globals.h"
#include "Log/DefaultLogService.h"
#include "TestSupport/LogRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

using namespace Qor::Core;
using TestSupport::HandlerScope;
using TestSupport::RecordingHandler;
using LogTest::AwaitDelivery;
using LogTest::RecordingService;
using LogTest::ServiceScope;
using LogTest::SynchronousDelivery;

namespace {

// Tests that go through here share one process-wide manager, so a logger or filter made by one
// test is still there for the next. New tests need path names of their own. The shut-down test
// builds a separate Global<LogManager> instead.
LogManager& Manager() { return *LogManager::Instance(); }

} // namespace

TEST(LogRegistry, SamePathGivesTheSameLogger)
{
    const boost::shared_ptr<Logger> first = Manager().GetLogger("LogRegistry.Same");
    // Comparing the shared pointers checks identity, not equal content. The name is just the last
    // component, so "LogRegistry.Same" gives "Same".
    EXPECT_EQ(Manager().GetLogger("LogRegistry.Same"), first);
    EXPECT_EQ(first->GetName(), "Same");
}

TEST(LogRegistry, EmptyPathAndLeadingDotAreAccepted)
{
    for (const char* path : {"", ".LogRegistryLeading"}) {
        const boost::shared_ptr<Logger> logger = Manager().GetLogger(path);
        ASSERT_TRUE(logger) << path;
        EXPECT_EQ(logger->GetPath(), path);
    }
    // The leading dot adds no level to the tree: the node is found as "LogRegistryLeading",
    // although its logger still reports the path with the dot, exactly as it was requested.
    EXPECT_TRUE(Manager().Exists("LogRegistryLeading"));
}

TEST(LogRegistry, InvalidPathRaisesAndIsNotRegistered)
{
    // A trailing dot or a double dot leaves an empty component, which is refused, unlike the
    // leading dot accepted above.
    for (const char* path : {"LogRegistry.Trailing.", "LogRegistry..Double"}) {
        EXPECT_THROW(Manager().GetLogger(path), InvalidLogPath) << path;
        // The repeat shows that the failed first request left nothing behind that a later one
        // could be given.
        EXPECT_THROW(Manager().GetLogger(path), InvalidLogPath) << path << " (second request)";
        EXPECT_THROW(Manager().GetSeverityFilters(path), InvalidLogPath);
        EXPECT_THROW(Manager().SetSeverityFilters(path, 2), InvalidLogPath);
    }
    // The pure queries do not throw on an invalid path: Exists answers false and EnumLoggers hands
    // back an empty list.
    EXPECT_FALSE(Manager().Exists("LogRegistryMissing..Double"));
    // Seeded so that a list emptied by EnumLoggers can be told from one that it never touched.
    std::list<std::string> names{"stale"};
    Manager().EnumLoggers("LogRegistry..Double", names);
    EXPECT_TRUE(names.empty());
}

TEST(LogRegistry, ExistsForEveryComponentOfARequestedPath)
{
    // Has to come before the request and relies on no other test using "LogExists", because the
    // single GetLogger below creates all three levels.
    EXPECT_FALSE(Manager().Exists("LogExists"));
    Manager().GetLogger("LogExists.B.C");
    for (const char* path : {"LogExists", "LogExists.B", "LogExists.B.C"}) {
        EXPECT_TRUE(Manager().Exists(path)) << path;
    }
    std::list<std::string> names;
    Manager().EnumLoggers("LogExists", names);
    // Only direct children are listed, and by bare name: "B", neither "LogExists.B" nor the deeper
    // "C".
    EXPECT_EQ(names, std::list<std::string>{"B"});
}

TEST(LogRegistry, UnknownPathAnswers46AndIsCreated)
{
    // The query itself creates the node, so a path nobody has set filters on answers 46 and exists
    // from then on.
    EXPECT_EQ(Manager().GetSeverityFilters("LogFilters.Unknown"), 46u);
    EXPECT_TRUE(Manager().Exists("LogFilters.Unknown"));
}

TEST(LogRegistry, FiltersSetThroughTheManagerReachNewAndExistingLoggers)
{
    const boost::shared_ptr<Logger> existing = Manager().GetLogger("LogSet.A.B");
    Manager().SetSeverityFilters("LogSet.A.B", 126);
    // 126 contains every bit of 46 (32 + 8 + 4 + 2), and a new child below the widened node still
    // starts at 46. The narrower value 2 set on "LogSet.A" further down does reach new children.
    EXPECT_EQ(Manager().GetLogger("LogSet.A.B.C")->GetSeverityFilters(), 46u);
    Manager().SetSeverityFilters("LogSet.A", 2);
    EXPECT_EQ(Manager().GetLogger("LogSet.A.B.D")->GetSeverityFilters(), 2u);
    // Setting the parent also overwrites what was set deeper: "LogSet.A.B" had 126 and now answers
    // 2, both through the logger made earlier and through the manager.
    EXPECT_EQ(existing->GetSeverityFilters(), 2u);
    EXPECT_EQ(Manager().GetSeverityFilters("LogSet.A.B"), 2u);
}

TEST(LogRegistry, UnregisteredLoggerKeepsWorkingAndIsReplaced)
{
    RecordingHandler handler;
    HandlerScope scope(handler);
    // This pointer keeps the logger alive once the registry has let go of it. It also keeps its
    // address in use, so the later comparison with the fresh logger cannot match by chance.
    const boost::shared_ptr<Logger> old = Manager().GetLogger("LogUnregister.X");
    Manager().UnregisterLogger("LogUnregister.X");
    // Unregistering a path that was never requested has to pass without an exception.
    Manager().UnregisterLogger("LogUnregister.NeverRequested");
    old->WriteLog(QorLogError, "still %s", "works");
    const boost::shared_ptr<Logger> fresh = Manager().GetLogger("LogUnregister.X");
    EXPECT_NE(fresh, old);
    ASSERT_EQ(handler.EntriesOf("LogUnregister.X").size(), 1u);
    EXPECT_EQ(handler.EntriesOf("LogUnregister.X")[0].Message, "still works");
}

TEST(LogHandlers, NullHandlerRaisesNullPointer)
{
    // Caught by hand instead of with EXPECT_THROW because the data carried by the exception is
    // checked too: the message names the parameter and the log name is that of the manager.
    try {
        Manager().RegisterHandler(nullptr);
        FAIL() << "no NullPointer";
    } catch (const NullPointer& error) {
        EXPECT_EQ(error.GetData(AlertInfo::sMESSAGE), "NULL pointer variable named pHandler");
        EXPECT_EQ(error.GetData(AlertInfo::sLOG_NAME), "Qor.Core.LogManager");
    }
}

TEST(LogHandlers, OnlyRegisteredHandlersSeeEntries)
{
    const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogHandlers.Seen");
    RecordingHandler first;
    RecordingHandler second;
    Manager().RegisterHandler(&first);
    Manager().RegisterHandler(&first); // held once
    logger->WriteLog(QorLogError, "one");
    // Delivery is buffered, so each change of the handlers waits until the entry before it is out.
    // Otherwise "one" could still be queued when the second handler arrives and reach it as well.
    AwaitDelivery();
    Manager().RegisterHandler(&second);
    logger->WriteLog(QorLogError, "two");
    AwaitDelivery();
    Manager().UnregisterHandler(&first);
    logger->WriteLog(QorLogError, "three");
    AwaitDelivery();
    Manager().UnregisterHandler(&second);
    logger->WriteLog(QorLogError, "four");
    // The first handler sees "one" and "two". Had the double registration counted twice, it would
    // hold four entries.
    EXPECT_EQ(first.EntriesOf("LogHandlers.Seen").size(), 2u);
    ASSERT_EQ(second.EntriesOf("LogHandlers.Seen").size(), 2u);
    EXPECT_EQ(second.EntriesOf("LogHandlers.Seen")[1].Message, "three");
}

TEST(LogHandlers, ThrowingHandlerIsGoneAfterTheFirstEntry)
{
    const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogHandlers.Throwing");
    RecordingHandler throwing(true);
    Manager().RegisterHandler(&throwing);
    logger->WriteLog(QorLogError, "first");
    logger->WriteLog(QorLogError, "second");
    // Two entries were written but the handler was called once: it is dropped when it throws on
    // "first", and "second" no longer reaches it.
    EXPECT_EQ(throwing.Calls(), 1);
    // Harmless for a handler already dropped. If the check above fails, it keeps the manager from
    // holding a pointer to a local that is about to go.
    Manager().UnregisterHandler(&throwing);
}

namespace {

// Logs again from inside its delivery; on the first entry of another thread's logger it lets a
// waiting delivery go on.
class ReentrantHandler : public RecordingHandler {
public:
    void HandleLogEntry(const QorLogEntry& entry) override
    {
        RecordingHandler::HandleLogEntry(entry);
        if (entry.LogName == "LogGuard.Inner") {
            // The nested entry carries the same log name, so if it were delivered on this thread
            // it would arrive here again and recurse without end.
            inner->WriteLog(QorLogError, "nested");
        }
        if (entry.LogName == "LogGuard.Blocking") {
            std::unique_lock<std::mutex> lock(mutex);
            // The wait releases the mutex, which lets the thread delivering "LogGuard.Other" set
            // otherSeen. If that delivery is held back, the wait ends after 60 seconds with false
            // and the test fails instead of hanging.
            otherArrived = changed.wait_for(lock, std::chrono::seconds(60), [this] { return otherSeen; });
        }
        if (entry.LogName == "LogGuard.Other") {
            std::lock_guard<std::mutex> lock(mutex);
            otherSeen = true;
            changed.notify_all();
        }
    }
    boost::shared_ptr<Logger> inner;
    std::mutex mutex;
    std::condition_variable changed;
    bool otherSeen = false;
    // Written by the blocked thread, so it may be read only after that thread has been joined.
    bool otherArrived = false;
};

} // namespace

TEST(LogDelivery, WriteFromInsideADeliveryIsDroppedOnlyOnThatThread)
{
    // Each entry must be delivered on the thread that writes it. With the single writer thread,
    // the blocked delivery would hold back the very entry it waits for.
    const SynchronousDelivery synchronous;
    ReentrantHandler handler;
    handler.inner = Manager().GetLogger("LogGuard.Inner");
    HandlerScope scope(handler);
    handler.inner->WriteLog(QorLogError, "outer");
    ASSERT_EQ(handler.EntriesOf("LogGuard.Inner").size(), 1u);
    EXPECT_EQ(handler.EntriesOf("LogGuard.Inner")[0].Message, "outer");

    // While one thread is inside its delivery, another thread's entry is still delivered.
    std::thread blocking([] { Manager().GetLogger("LogGuard.Blocking")->WriteLog(QorLogError, "waits"); });
    // The handler records an entry before it blocks, so a non-empty list means the other thread is
    // already inside its delivery.
    while (handler.EntriesOf("LogGuard.Blocking").empty()) {
        std::this_thread::yield();
    }
    Manager().GetLogger("LogGuard.Other")->WriteLog(QorLogError, "other");
    blocking.join();
    EXPECT_TRUE(handler.otherArrived);
}

TEST(LogDelivery, EightThreadsLoseNoEntryWhenDeliveredSynchronously)
{
    // No bounded queue lies between the threads and the handler, so all 8 x 500 = 4000 entries
    // must be there once the threads have joined.
    const SynchronousDelivery synchronous;
    RecordingHandler handler;
    HandlerScope scope(handler);
    constexpr int kThreads = 8;
    constexpr int kEntries = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogThreads.T" + std::to_string(t));
            for (int i = 0; i < kEntries; ++i) {
                logger->WriteLog(QorLogError, "%d", i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        const std::vector<QorLogEntry> entries = handler.EntriesOf("LogThreads.T" + std::to_string(t));
        // Stops the test on a short list, because the loop below indexes up to kEntries - 1.
        ASSERT_EQ(entries.size(), static_cast<std::size_t>(kEntries)) << t;
        for (int i = 0; i < kEntries; ++i) {
            EXPECT_EQ(entries[i].Message, std::to_string(i)); // each thread's entries in order
        }
    }
}

TEST(LogServices, InstallingMovesLoggersAndHandlersAndUninstallingTakesThemBack)
{
    const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogInstall.Moved");
    // Registered before the service is installed, so that the installation has a handler to move.
    RecordingHandler handler;
    HandlerScope handlerScope(handler);
    RecordingService service;
    {
        ServiceScope serviceScope(service);
        EXPECT_EQ(service.loggers.count("LogInstall.Moved"), 1u);
        EXPECT_EQ(service.handlers.count(&handler), 1u);
        // The default service announces the move to the handler itself, once for the one handler
        // registered here.
        const std::vector<QorLogEntry> transfer = handler.EntriesOf("Qor.Core.DefaultLogService");
        ASSERT_EQ(transfer.size(), 1u);
        EXPECT_EQ(transfer[0].Message, "Transfering log handler from default to installed log service.");
        EXPECT_EQ(transfer[0].Severity, QorLogInformational);

        logger->WriteLog(QorLogError, "to the service");
        Manager().GetLogger("LogInstall.New");
        EXPECT_EQ(service.loggers.count("LogInstall.New"), 1u);
        // While the service is installed it alone receives the entry; the recording service does
        // not pass it on to the handler.
        EXPECT_TRUE(handler.EntriesOf("LogInstall.Moved").empty());
    }
    EXPECT_EQ(service.MessagesOf("LogInstall.Moved"), std::vector<std::string>{"to the service"});
    EXPECT_EQ(service.loggers.count("LogInstall.Moved"), 0u);
    EXPECT_TRUE(service.handlers.empty());
    logger->WriteLog(QorLogError, "back to the default");
    // Just the entry written after the uninstall; the one sent to the service is not repeated
    // here.
    EXPECT_EQ(handler.EntriesOf("LogInstall.Moved").size(), 1u);
}

TEST(LogServices, KeptEntriesGoToTheServiceOnceAHandlerArrives)
{
    RecordingService service;
    // A service that reports no handlers makes the manager hold entries back instead of delivering
    // them.
    service.handlerCountOverride = 0;
    ServiceScope serviceScope(service);
    const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogKept.Entries");
    logger->WriteLog(QorLogError, "kept 1");
    logger->WriteLog(QorLogError, "kept 2");
    EXPECT_TRUE(service.MessagesOf("LogKept.Entries").empty());

    // Lifted before the handler registers, since that registration triggers the hand-over and the
    // service must report its handlers by then.
    service.handlerCountOverride = -1;
    RecordingHandler handler;
    HandlerScope handlerScope(handler); // registers with both services and hands the kept entries over
    logger->WriteLog(QorLogError, "after");
    EXPECT_EQ(service.MessagesOf("LogKept.Entries"), (std::vector<std::string>{"kept 1", "kept 2", "after"}));
}

TEST(LogServices, DefaultServiceKeepsTheLast1000Entries)
{
    DefaultLogService service;
    // Five more than the limit: the oldest, 0 to 4, are discarded, which leaves "5" at the front
    // and "1004" at the back.
    for (int i = 0; i < 1005; ++i) {
        QorLogEntry entry;
        entry.LogName = "LogKept.Limit";
        entry.Message = std::to_string(i);
        service.LogEntry(entry);
    }
    EXPECT_TRUE(service.HasKeptEntries());
    RecordingService target;
    service.TransferKeptEntries(target);
    const std::vector<std::string> messages = target.MessagesOf("LogKept.Limit");
    ASSERT_EQ(messages.size(), 1000u);
    EXPECT_EQ(messages.front(), "5");
    EXPECT_EQ(messages.back(), "1004");
    EXPECT_FALSE(service.HasKeptEntries());
}

TEST(LogServices, DefaultServiceCountsAtLeastOneHandler)
{
    DefaultLogService service;
    RecordingHandler first;
    RecordingHandler second;
    // The count never falls below one: none and one registered handler both give 1, and two give
    // 2. The null handler further down is ignored.
    EXPECT_EQ(service.GetHandlerCount(), 1);
    service.RegisterHandler(&first);
    EXPECT_EQ(service.GetHandlerCount(), 1);
    service.RegisterHandler(&second);
    service.RegisterHandler(nullptr);
    EXPECT_EQ(service.GetHandlerCount(), 2);
    QorLogEntry entry;
    service.LogEntry(entry);
    // With handlers registered the entry is delivered at once, so nothing is kept.
    EXPECT_FALSE(service.HasKeptEntries());
}

TEST(LogServices, ThrowingServiceFallsBackToTheDefaultWithoutLosingTheEntry)
{
    RecordingHandler handler;
    HandlerScope handlerScope(handler);
    RecordingService service;
    ServiceScope serviceScope(service);
    service.throwOnEntry = true;
    const boost::shared_ptr<Logger> logger = Manager().GetLogger("LogFallback.Entry");
    logger->WriteLog(QorLogError, "first");
    // "first" has to meet the throwing service. Without this wait the flag could be cleared while
    // the entry is still queued, and the service would accept it.
    AwaitDelivery();
    service.throwOnEntry = false;
    logger->WriteLog(QorLogError, "second");
    // The service no longer throws when "second" is written, yet gets nothing: one failure moves
    // delivery to the default service for good, and "first" is delivered there again.
    EXPECT_TRUE(service.MessagesOf("LogFallback.Entry").empty());
    const std::vector<QorLogEntry> entries = handler.EntriesOf("LogFallback.Entry");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Message, "first");
}

TEST(LogServices, UninstallingAServiceThatIsNotActiveChangesNothing)
{
    RecordingService active;
    RecordingService other;
    ServiceScope scope(active);
    Manager().UninstallLogService(other);
    Manager().GetLogger("LogUninstall.Other")->WriteLog(QorLogError, "still active");
    AwaitDelivery();
    RecordingHandler handler;
    HandlerScope handlerScope(handler);
    Manager().GetLogger("LogUninstall.Other")->WriteLog(QorLogError, "with handler");
    EXPECT_EQ(active.loggers.count("LogUninstall.Other"), 1u);
    EXPECT_EQ(active.MessagesOf("LogUninstall.Other").back(), "with handler");
    EXPECT_TRUE(other.entries.empty());
}

TEST(LogShutdown, UnregistersEveryLoggerOnceAndLeavesNoneInTheDefaultTree)
{
    // Shutting down the shared manager would empty the registry the other tests use.
    Global<LogManager> global("LogShutdownTests"); // a manager of this test's own
    LogManager& manager = *global.Get();
    const boost::shared_ptr<Logger> before = manager.GetLogger("Shut.A");
    RecordingService service;
    manager.InstallLogService(service);
    ASSERT_EQ(service.loggers.count("Shut.A"), 1u);
    manager.Shutdown();
    EXPECT_TRUE(service.loggers.empty());

    // Stands for something the service gained after the shut-down; a second call must leave it
    // alone.
    service.loggers.insert("marker");
    manager.Shutdown(); // returns at once
    EXPECT_EQ(service.loggers.count("marker"), 1u);

    manager.UninstallLogService(service);
    manager.SetSeverityFilters("Shut", 2);
    // Had "Shut.A" still been a node below "Shut", the narrowing to 2 would have reached it, as in
    // the filter test above.
    EXPECT_EQ(before->GetSeverityFilters(), 46u); // no longer in the default service's tree
    EXPECT_NE(manager.GetLogger("Shut.A"), before); // the registry was emptied
}
