// LogManagerQueue.cpp - the log manager's queue, its writer thread, buffering and shut-down.
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/LogManager.h"

#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/Time.h"
#include "Log/DefaultLogService.h"
#include "Log/LogManagerInternals.h"
#include "Log/TempSet.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/LoadOrder.h"
#include "Platform/ModulePin.h"
#include "Platform/ServiceSlot.h"
#include "Platform/UpwardCalls.h"
#include "Threads/ThreadDeadline.h"
#include "Threads/ThreadInternals.h"
#include "Threads/UnboundedWait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Qor {
namespace Core {

namespace {

const char* const kLOG_NAME = "Qor.Core.LogManager";

// A manager whose writer was left behind at shut-down, and that writer: kept for the rest of the
// process (reachable, so not counted as leaks).
std::atomic<void*> g_leftBehindManager{nullptr};
std::atomic<boost::shared_ptr<Thread>*> g_leftBehindWriter{nullptr};
const char* const kWRITER_NAME = "LogManager Thread";
constexpr std::uint32_t kWRITER_END_MS = 10000;

// A call of an operation of the published manager; see ServiceSlot.h for when it is refused.
using ManagerCall = Platform::ServiceSlot<LogManager>::Call;

// Per thread, so that another thread's entry written during a delivery is not lost.
thread_local bool t_sending = false;

QorLogEntry MakeEntry(QorLogSeverityEnum severity, FormatOnce& message, const std::string& path,
                      const std::string& format)
{
    QorLogEntry entry;
    entry.Severity = severity;
    entry.LogName = path;
    entry.Format = format;
    // The text is the entry's alone from here on: moved, not copied.
    if (!Platform::CallSwallowing([&] { entry.Message = message.TakeText(); })) {
        FormatString(entry.Message,
                     "A formatting error occurred while writing a log message from logger <%s>\n"
                     "The formatting string is:\n\t%s",
                     path.c_str(), message.GetFormat() ? message.GetFormat() : "!!!NULL!!!");
        entry.LogName = kLOG_NAME;
        entry.Severity = QorLogError;
        entry.Format = "plain";
    }
    return entry;
}

// The deferred text becomes the message; a text that cannot be built leaves the message empty.
void BuildDeferredMessage(QorLogEntry& entry)
{
    if (const std::shared_ptr<const QorDeferredLogText> deferred = std::move(entry.DeferredMessage)) {
        Platform::CallSwallowing([&] { entry.Message = deferred->Build(); });
    }
}

// The published manager, as the code below it writes to the log.
class LogSinkProvider final : public Platform::LogSink {
public:
    void WriteLine(const std::string& loggerPath, const std::string& text) override
    {
        if (LogManager* manager = LogManager::Instance()) {
            if (const boost::shared_ptr<Logger> logger = manager->GetLogger(loggerPath)) {
                logger->WriteLog(QorLogError, "%s", text.c_str());
            }
        }
    }
    void ErrorRaised(Error& error) override
    {
        if (LogManager* manager = LogManager::Instance()) {
            manager->ErrorRaised(error);
        }
    }
    void StopBuffering() override
    {
        if (LogManager* manager = LogManager::Instance()) {
            manager->SetBufferingMode(false);
        }
    }
};

QOR_INIT_FUNCTION(HOOKS) void PublishLogSink() { Platform::PublishProvider<Platform::LogSink, LogSinkProvider>(); }

} // namespace

bool LogManager::GetBufferingMode() const
{
    const ManagerCall call(this);
    return call && m_buffering.load();
}

bool LogManager::WriteLog(QorLogSeverityEnum severity, FormatOnce& message, const std::string& path,
                          const std::string& format, std::shared_ptr<const QorDeferredLogText> deferred)
{
    const ManagerCall call(this);
    if (!call) {
        return false;
    }
    if (!m_buffering.load() && t_sending) {
        return true; // written from inside a synchronous delivery on this thread
    }
    Platform::CallSwallowing([&] {
        QorLogEntry entry = MakeEntry(severity, message, path, format);
        entry.DeferredMessage = std::move(deferred);
        if (m_buffering.load()) {
            if (m_queue->Push(std::move(entry))) {
                m_queued.fetch_add(1);
            } else {
                m_dropped.fetch_add(1);
            }
            return;
        }
        BuildDeferredMessage(entry);
        TempSet<bool> sending(t_sending, true);
        SendLogMessage(entry, true);
    });
    return true;
}

// Takes what is queued in batches, so that a burst costs one queue lock and one service lock. The
// writer is a call inside the manager for its whole run: a withdrawal keeps a manager whose writer
// was left behind whole, and the writer's handlers may still use it.
int LogManager::Run(TaskDirective& directive)
{
    const ManagerCall call(this);
    if (!call) {
        return 0;
    }
    std::deque<QorLogEntry> batch;
    while (!directive.MustStop()) {
        m_queue->GetSemaphore().Wait();
        m_queue->RelayRelease();
        if (const std::size_t taken = m_queue->PopAll(batch)) {
            if (!IsUnloading()) {
                std::for_each(batch.begin(), batch.end(), BuildDeferredMessage);
                SendLogMessages(batch);
            }
            batch.clear();
            m_handled.fetch_add(taken);
        }
    }
    DeliverBacklog();
    return 0;
}

// At most the entries counted at the stop request, so that producers cannot keep the writer going,
// and within 9 s, so that the shut-down's 10 s wait sees it end.
void LogManager::DeliverBacklog()
{
    const ThreadDeadline deadline(Elapse(9, Elapse::Seconds));
    QorLogEntry entry;
    for (std::uint32_t left = m_stopBacklog.exchange(0); left > 0 && !IsUnloading() && !IsExiting() && !deadline.Passed()
                                                          && m_queue->Pop(entry);
         --left) {
        BuildDeferredMessage(entry);
        SendLogMessage(entry, false);
        m_handled.fetch_add(1);
    }
}

// Pops what is queued and delivers it here, as a synchronous write would.
void LogManager::DeliverQueuedHere()
{
    TempSet<bool> sending(t_sending, true);
    QorLogEntry entry;
    while (m_queue->Pop(entry)) {
        BuildDeferredMessage(entry);
        SendLogMessage(entry, true);
        m_handled.fetch_add(1);
    }
}

boost::shared_ptr<Thread> LogManager::Writer() const
{
    const Lock lock(m_writerMutex, UnboundedWait());
    return m_writer;
}

// A writer of an earlier buffered period that still runs is awaited first, so that two writers
// never take entries from the queue at once.
void LogManager::StartWriter()
{
    const Lock lock(m_writerMutex, UnboundedWait());
    if (m_writer) {
        ThreadInternals::WaitForRunEnd(*m_writer, kWRITER_END_MS);
    }
    m_queue->SetReleaseWaiters(false);
    m_writer = Thread::Create("");
    m_writer->SetName(kWRITER_NAME);
    ThreadInternals::SetJoinable(*m_writer, true);
    m_writer->Start(boost::shared_ptr<Task>(this, NoDelete()), Elapse(0));
}

void LogManager::SetBufferingMode(bool buffered)
{
    const ManagerCall call(this);
    if (!call) {
        return;
    }
    if (m_buffering.exchange(buffered) == buffered) {
        return;
    }
    if (buffered) {
        StartWriter();
    } else {
        StopBuffering();
    }
}

void LogManager::StopBuffering()
{
    const boost::shared_ptr<Thread> writer = Writer();
    const bool onWriter = writer && writer->IsCurrentThread();
    m_queue->SetReleaseWaiters(true);
    if (writer && !onWriter) {
        for (std::size_t sleeps = 0, left = m_queue->GetCount(); left > 0 && sleeps < left;
             left = m_queue->GetCount()) {
            QorSleep(Elapse(100, Elapse::Milliseconds), false);
            ++sleeps;
        }
        writer->Stop(Elapse(1, Elapse::Seconds));
        writer->TimedWaitForState(Thread::eTHREAD_NOT_RUNNING, Elapse(1, Elapse::Seconds));
    } else if (writer) {
        writer->Stop(Elapse(0));
    }
    DeliverQueuedHere();
    if (writer && !onWriter && ThreadInternals::WaitForRunEnd(*writer, 0)) {
        const Lock lock(m_writerMutex, UnboundedWait());
        m_writer.reset();
    }
}

// The backlog is counted before the stop request, so the writer finds it when it sees the request.
void LogManager::StopWriterForShutdown()
{
    boost::shared_ptr<Thread> writer;
    {
        const Lock lock(m_writerMutex, UnboundedWait());
        writer.swap(m_writer);
    }
    if (writer && writer->IsCurrentThread()) {
        // Shut down from a handler on the writer: it ends once the handler returns.
        writer->Stop(Elapse(0));
        m_queue->SetReleaseWaiters(true);
        return;
    }
    if (writer) {
        m_stopBacklog.store(IsUnloading() || IsExiting() ? 0 : static_cast<std::uint32_t>(m_queue->GetCount()));
        writer->Stop(Elapse(0));
        m_queue->SetReleaseWaiters(true);
        if (!ThreadInternals::WaitForRunEnd(*writer, kWRITER_END_MS)) {
            m_writerLeftBehind.store(true);
            ThreadInternals::Detach(*writer);
            Platform::PinLibraryInMemory();
            g_leftBehindWriter.store(new boost::shared_ptr<Thread>(writer));
            return;
        }
    }
    m_queue->Drain();
}

void LogManager::ReleaseWriterState()
{
    if (m_writerLeftBehind.load()) {
        g_leftBehindManager.store(this);
        return;
    }
    delete m_queue;
    delete m_defaultService;
    delete &m_serviceLock;
}

void* LogManager::operator new(std::size_t size) { return ::operator new(size); }

void LogManager::operator delete(void* storage)
{
    if (storage != g_leftBehindManager.load()) {
        ::operator delete(storage);
    }
}

// The shut-down lock is held to the end: a concurrent call waits for it and then finds the flag
// set. The writer is stopped before the service lock is taken, so a delivery in progress (or a
// fallback to the default service on the writer) is never kept waiting by the shut-down.
void LogManager::Shutdown()
{
    const ManagerCall call(this);
    if (!call) {
        return;
    }
    Platform::CallSwallowing([&] {
        const Lock shutdown(m_shutdownLock, UnboundedWait());
        if (m_shutDown) {
            return;
        }
        m_shutDown = true;
        StopWriterForShutdown();
        ReaderLock services(m_serviceLock);
        UnregisterAllLoggers();
    });
}

std::uint64_t LogManagerInternals::DroppedEntries(const LogManager& manager) { return manager.m_dropped.load(); }

std::size_t LogManagerInternals::QueuedEntries(LogManager& manager) { return manager.m_queue->GetCount(); }

bool LogManagerInternals::WaitUntilDelivered(LogManager& manager, const Elapse& timeout)
{
    const boost::shared_ptr<Thread> writer = manager.Writer();
    if (!writer || writer->IsCurrentThread() || !manager.m_buffering.load()) {
        return true;
    }
    const std::uint64_t target = manager.m_queued.load();
    const ThreadDeadline deadline(timeout);
    while (manager.m_handled.load() < target) {
        if (deadline.Passed()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

boost::shared_ptr<Thread> LogManagerInternals::Writer(const LogManager& manager) { return manager.Writer(); }

void LogManagerInternals::Write(LogManager& manager, QorLogSeverityEnum severity, const std::string& path,
                                const std::string& text)
{
    FormatOnce message(text);
    manager.WriteLog(severity, message, path, "plain");
}

} // namespace Core
} // namespace Qor
