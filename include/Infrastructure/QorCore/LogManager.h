// LogManager.h - the process-wide hub of logging: the logger registry, the log services and the
// errors of the logging code.
#pragma once

#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/LogService.h"
#include "Infrastructure/QorCore/Logger.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/Queue.h"
#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "Infrastructure/QorCore/Task.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class DefaultLogService;

namespace Qor {
namespace Platform {
template <class T> class ServiceSlot;
} // namespace Platform
namespace Core {

// A dotted path with an empty component after the first ("A..B", "A.").
QOR_ERROR_CLASS(InvalidLogPath, LogicError, AlertInfo::eERROR, "Invalid log path: %1%");
// A null argument, named in the message.
QOR_ERROR_CLASS(NullPointer, LogicError, AlertInfo::eERROR, "NULL pointer variable named %1%");
// A standard exception caught inside the default log service, with its text.
QOR_ERROR_CLASS(StdException, LogicError, AlertInfo::eERROR, "Caught std::exception - %1%");

class FormatOnce;
template <class T> class Global;
class Globals;

// The log manager: the registry of loggers (one per dotted path), the default log service and the
// active one. Entries are queued (at most 3000; a full queue drops the newest entry) and delivered
// in order by the writer thread "LogManager Thread", which the constructor starts; with buffering
// switched off they are delivered on the writing thread before the write returns. Any thread may
// call any operation. Every call into a log service is made under the service lock as a reader, so
// services are called from several threads at once; installing and uninstalling take it as a
// writer. Lock order: the shut-down lock, then the service lock, then the locks of the services.
// The registry lock guards the registry alone: it is held only while the registry is read or
// changed, never while a service is called or another lock is awaited, so a handler may ask for
// loggers while other threads do and a service is being installed.
//
// As an alert listener (the second registered with the alert manager, after the manager itself)
// it logs every alert: errors at severity 1 (Alarm) when critical and 2 otherwise under their
// "LogName", whatever the loggers' masks; warnings through the logger of their "LogName" at
// severity 3 when that logger lets warnings through.
class QORCORE_API LogManager : public Task, public AlertListener {
public:
    // The interface through which the manager holds its default service.
    class QORCORE_API IDefaultLogService : public IQorLogService {
    public:
        ~IDefaultLogService() override;
    };

    // Shuts logging down (see Shutdown).
    virtual ~LogManager();
    // The storage is freed unless a writer thread left behind at shut-down may still use it.
    static void* operator new(std::size_t size);
    static void operator delete(void* storage);
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    // The manager registered as the global "LogManager", or null before start-up and once the
    // library's shut-down has begun to remove it. Never creates it. The removal waits (up to 2 s)
    // for the calls already inside the manager; a call made later through a pointer read before
    // it does nothing and gives the empty answer (an empty logger, false, 0), and a logger's write
    // then goes to standard output.
    static LogManager* Instance();

    // The logger of the path, created and registered with the active service on first request;
    // two requests for one path give the same logger (when two threads make it at once, the one
    // that enters the registry first stays and the other leaves the service again). Empty while
    // the library unloads. Raises InvalidLogPath (the registry stays unchanged) for a path the
    // service refuses; other failures of the service are swallowed and the logger keeps the mask
    // it had. Memory and time are linear in the length of the path.
    boost::shared_ptr<Logger> GetLogger(const std::string& path) QOR_EXCLUDES(m_registryLock);
    // Whether the active service knows the path; false when it fails.
    bool Exists(const std::string& path);
    // Replaces `names` with what the active service lists under the root path (the default service:
    // the names of its direct children); left empty when the service fails.
    void EnumLoggers(const std::string& rootPath, std::list<std::string>& names);
    // The mask the active service keeps for the path; 0 when it fails. Raises InvalidLogPath.
    std::uint32_t GetSeverityFilters(const std::string& path);
    // Sets the mask the active service keeps for the path. Raises InvalidLogPath.
    void SetSeverityFilters(const std::string& path, std::uint32_t mask);
    // Removes the path's logger from the services and the registry; a holder keeps a working
    // logger, and a later GetLogger makes a new one. Raises InvalidLogPath.
    void UnregisterLogger(const std::string& path) QOR_EXCLUDES(m_registryLock);

    // Makes the service active: the default service hands over its logger tree and shows its
    // handlers a transfer entry, registering each with the new service. A service that throws while
    // being installed is not installed. The caller keeps the service alive while it is installed.
    // The default service's handlers are called under the service lock as a writer.
    void InstallLogService(IQorLogService& service) QOR_EXCLUDES(m_registryLock);
    // Makes the default service active again if the given service is the active one; for any other
    // service it returns without waiting for deliveries in progress.
    void UninstallLogService(IQorLogService& service) QOR_EXCLUDES(m_registryLock);
    // Registers a handler with the active service (and with the default one when another is
    // active). Raises NullPointer for a null handler.
    void RegisterHandler(IQorLogHandler* handler) QOR_EXCLUDES(m_registryLock);
    void UnregisterHandler(IQorLogHandler* handler) QOR_EXCLUDES(m_registryLock);
    // For the owner of an installed service whose handlers changed: entries go to the active service
    // again, the ones the default service kept first.
    void OnLogHandlerChange() QOR_EXCLUDES(m_registryLock);

    // Whether entries are queued for the writer thread (true after construction).
    bool GetBufferingMode() const;
    // Switching off delivers what is queued: the writer is given up to 100 ms per queued entry,
    // then stopped (at most 1 s + 1 s), and what is left is delivered on the calling thread (at
    // once when called on the writer thread itself). Switching on starts a new writer thread,
    // after the old one, if it still runs, has ended (at most 10 s). Not for two threads at once.
    void SetBufferingMode(bool buffered);
    // "Error Raised" and the error's XML.
    void ErrorRaised(Error& error) override;
    // "Error Handled: " and the error's message, as plain text.
    void ErrorHandled(Error& error) override;
    // "Uncaught Fatal Error" and the error's XML; the directory is not used.
    void UncaughtFatalError(Error& error, const std::string& fatalErrorDirectory) override;
    // The warning's XML without a circumstance; may raise InvalidLogPath for its log name.
    void WarningRaised(Warning& warning) override;

    // Stops logging once: the writer thread delivers what was queued when the stop was requested
    // (nothing while the library exits or unloads) and ends within 10 s, the queue is emptied, and
    // every logger is unregistered from the active service (while the library neither exits nor
    // unloads; otherwise only dropped). A writer that does not end in time is left behind with what
    // it uses (the queue, the service lock, the default service and the manager's storage stay
    // allocated), and the library stays mapped; the registry's manager is then kept whole when it
    // is removed, so that the writer's handlers may still call it. A call on another thread while the first runs returns
    // once the first has finished; later calls, and a call made from inside the first on its own
    // thread, return at once. Never throws.
    void Shutdown() QOR_EXCLUDES(m_registryLock, m_shutdownLock);

protected:
    // Creates the default service and makes it active.
    LogManager();

private:
    friend class Logger;
    friend class Global<LogManager>;
    friend class Platform::ServiceSlot<LogManager>;
    friend class LogManagerInternals;

    // The writer thread's loop: delivers queued entries until stopped, then the backlog counted at
    // the stop request.
    int Run(TaskDirective& directive) override;
    void StartWriter() QOR_EXCLUDES(m_writerMutex);
    void StopBuffering() QOR_EXCLUDES(m_writerMutex);
    void StopWriterForShutdown() QOR_EXCLUDES(m_writerMutex);
    boost::shared_ptr<Thread> Writer() const QOR_EXCLUDES(m_writerMutex);
    void DeliverBacklog();
    // After the shut-down: frees what a writer thread left behind would still use, or keeps it.
    void ReleaseWriterState();
    void DeliverQueuedHere();
    // Stamps an entry and queues it, or with buffering off delivers it on the caller's thread (a
    // write made during a delivery on the same thread is then dropped). False, taking nothing,
    // once the manager has been withdrawn. A `deferred` text becomes the message when the entry
    // leaves the queue (at once when it is not queued). Never throws.
    bool WriteLog(QorLogSeverityEnum severity, FormatOnce& message, const std::string& path, const std::string& format,
                  std::shared_ptr<const QorDeferredLogText> deferred = nullptr) QOR_EXCLUDES(m_registryLock);
    // Logs the error under its log name, as XML with `title` as circumstance or as plain text.
    void LogError(Error& error, const std::string& title, bool asXML);
    // Hands one entry to the active service (see the source for the fallback when it throws).
    void SendLogMessage(const QorLogEntry& entry, bool onCallersThread) QOR_EXCLUDES(m_registryLock);
    // Delivers a batch in order on the writer thread, as SendLogMessage does each entry.
    void SendLogMessages(const std::deque<QorLogEntry>& entries) QOR_EXCLUDES(m_registryLock);
    // Hands the entry to the active service (or the default one while entries go there);
    // `installedFailed` tells whether a throw came from an installed service.
    void DeliverToService(const QorLogEntry& entry, bool& installedFailed) QOR_REQUIRES_SHARED(m_serviceLock);
    // After an installed service failed on the entry: falls back and gives the entry to the default.
    void HandToDefaultService(const QorLogEntry& entry, bool onCallersThread);
    // After an installed service threw: makes the default service active again. Not analysed: the
    // tried writer lock is handed over to a scope object.
    void FallBackToDefaultService(bool onCallersThread) QOR_NO_THREAD_SAFETY_ANALYSIS;
    bool InstalledServiceIsActive() const QOR_REQUIRES_SHARED(m_serviceLock);
    bool IsActive(const IQorLogService& service) const QOR_EXCLUDES(m_serviceLock);
    void RegisterWithService(IQorLogService& service, Logger& logger) QOR_EXCLUDES(m_registryLock);
    void UnregisterAllLoggers() QOR_REQUIRES_SHARED(m_serviceLock) QOR_EXCLUDES(m_registryLock);

    // The registry's operations; each holds the registry lock for its own length only.
    typedef std::pair<std::string, boost::shared_ptr<Logger>> RegistryEntry;
    boost::shared_ptr<Logger> FindLogger(const std::string& path) const QOR_EXCLUDES(m_registryLock);
    // Inserts the logger unless the path has one already; returns the path's logger.
    boost::shared_ptr<Logger> InsertLogger(const std::string& path, const boost::shared_ptr<Logger>& logger)
        QOR_EXCLUDES(m_registryLock);
    // Erases the path's entry when it still holds `logger`; returns whether it did.
    bool EraseLogger(const std::string& path, const boost::shared_ptr<Logger>& logger) QOR_EXCLUDES(m_registryLock);
    // A registry entry; its logger is empty when the registry is.
    RegistryEntry AnyLogger() const QOR_EXCLUDES(m_registryLock);
    std::vector<boost::shared_ptr<Logger>> AllLoggers() const QOR_EXCLUDES(m_registryLock);

    mutable ReadersWriterMutex m_registryLock;
    // The service lock, the default service and the queue are on the heap and the manager's
    // storage is kept when a writer thread is left behind at shut-down: what it still uses stays.
    ReadersWriterMutex& m_serviceLock;
    // Held for the length of a shut-down.
    Mutex m_shutdownLock;
    DefaultLogService* const m_defaultService;
    IQorLogService* m_activeService QOR_GUARDED_BY(m_serviceLock);
    std::unordered_map<std::string, boost::shared_ptr<Logger>> m_registry QOR_GUARDED_BY(m_registryLock);
    Queue<QorLogEntry>* const m_queue;
    mutable Mutex m_writerMutex;
    boost::shared_ptr<Thread> m_writer QOR_GUARDED_BY(m_writerMutex);
    std::atomic<bool> m_writerLeftBehind;
    // Entries the writer delivers after its stop request (counted when it was made).
    std::atomic<std::uint32_t> m_stopBacklog;
    std::atomic<std::uint64_t> m_queued;
    std::atomic<std::uint64_t> m_handled;
    std::atomic<std::uint64_t> m_dropped;
    std::atomic<bool> m_deliverToActive;
    std::atomic<bool> m_buffering;
    // Set when the shut-down begins.
    bool m_shutDown QOR_GUARDED_BY(m_shutdownLock);
};

} // namespace Core
} // namespace Qor
