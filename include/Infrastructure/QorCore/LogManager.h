// LogManager.h - the process-wide hub of logging: the logger registry, the log services and the
// errors of the logging code.
#pragma once

#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/LogService.h"
#include "Infrastructure/QorCore/Logger.h"
#include "Infrastructure/QorCore/ReadersWriterMutex.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

class DefaultLogService;

namespace Qor {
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
// active one. Entries are delivered on the writing thread before the write returns. Any thread may
// call any operation. Lock order: the registry lock, then the service lock, then the locks of the
// services. Every call into a log service is made under the service lock as a reader, so services
// are called from several threads at once; installing and uninstalling take it as a writer.
//
// As an alert listener (the second registered with the alert manager, after the manager itself)
// it logs every alert: errors at severity 1 (Alarm) when critical and 2 otherwise under their
// "LogName", whatever the loggers' masks; warnings through the logger of their "LogName" at
// severity 3 when that logger lets warnings through.
class QORCORE_API LogManager : public AlertListener {
public:
    // The interface through which the manager holds its default service.
    class QORCORE_API IDefaultLogService : public IQorLogService {
    public:
        ~IDefaultLogService() override;
    };

    // Shuts logging down (see Shutdown).
    virtual ~LogManager();
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    // The manager registered as the global "LogManager", or null before start-up and once the
    // library's shut-down has removed it. Never creates it.
    static LogManager* Instance();

    // The logger of the path, created and registered with the active service on first request;
    // two requests for one path give the same logger. Empty while the library unloads. Raises
    // InvalidLogPath (the registry stays unchanged) for a path the service refuses; other failures
    // of the service are swallowed and the logger keeps the mask it had.
    boost::shared_ptr<Logger> GetLogger(const std::string& path);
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
    void UnregisterLogger(const std::string& path);

    // Makes the service active: the default service hands over its logger tree and shows its
    // handlers a transfer entry, registering each with the new service. A service that throws while
    // being installed is not installed. The caller keeps the service alive while it is installed.
    void InstallLogService(IQorLogService& service);
    // Makes the default service active again if the given service is the active one.
    void UninstallLogService(IQorLogService& service);
    // Registers a handler with the active service (and with the default one when another is
    // active). Raises NullPointer for a null handler.
    void RegisterHandler(IQorLogHandler* handler);
    void UnregisterHandler(IQorLogHandler* handler);
    // For the owner of an installed service whose handlers changed: entries go to the active service
    // again, the ones the default service kept first.
    void OnLogHandlerChange();

    // Whether entries are queued for a writer thread: false, since there is no queue yet and every
    // entry is delivered on the writing thread.
    bool GetBufferingMode() const;
    // Delivery stays synchronous whatever is asked until the log queue exists.
    void SetBufferingMode(bool buffered);
    // "Error Raised" and the error's XML.
    void ErrorRaised(Error& error) override;
    // "Error Handled: " and the error's message, as plain text.
    void ErrorHandled(Error& error) override;
    // "Uncaught Fatal Error" and the error's XML; the directory is not used.
    void UncaughtFatalError(Error& error, const std::string& fatalErrorDirectory) override;
    // The warning's XML without a circumstance; may raise InvalidLogPath for its log name.
    void WarningRaised(Warning& warning) override;

    // Stops logging once: unregisters every logger from the active service (while the library
    // neither exits nor unloads; otherwise only drops them). Later calls return at once. Never throws.
    void Shutdown();

protected:
    // Creates the default service and makes it active.
    LogManager();

private:
    friend class Logger;
    friend class Global<LogManager>;
    friend class Globals;

    // Called by the registry of globals once it holds the manager's entry.
    static void Publish(LogManager* manager);

    // Stamps an entry and delivers it on the caller's thread; a write made during a delivery on the
    // same thread is dropped. Never throws.
    void WriteLog(QorLogSeverityEnum severity, FormatOnce& message, const std::string& path, const std::string& format);
    // Logs the error under its log name, as XML with `title` as circumstance or as plain text.
    void LogError(Error& error, const std::string& title, bool asXML);
    // Hands one entry to the active service (see the source for the fallback when it throws).
    void SendLogMessage(const QorLogEntry& entry, bool onCallersThread);
    // After an installed service threw: makes the default service active again.
    void FallBackToDefaultService(bool onCallersThread);
    bool InstalledServiceIsActive() const;
    void RegisterWithActiveService(Logger& logger);
    bool BeginShutdown();
    void UnregisterAllLoggers();

    std::unique_ptr<DefaultLogService> m_defaultService;
    IQorLogService* m_activeService;
    std::unordered_map<std::string, boost::shared_ptr<Logger>> m_registry;
    mutable ReadersWriterMutex m_registryLock;
    mutable ReadersWriterMutex m_serviceLock;
    std::atomic<bool> m_deliverToActive;
    std::atomic<bool> m_buffering;
    bool m_shutDown; // under the registry lock
};

} // namespace Core
} // namespace Qor
