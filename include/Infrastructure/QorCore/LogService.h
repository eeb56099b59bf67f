// LogService.h - the interfaces of log services (the back ends of logging) and log handlers.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/LogEntry.h"
#include "Infrastructure/QorCore/Logger.h"

#include <cstdint>
#include <list>
#include <string>

// A client object that a log service shows each entry to. Handlers are called on the thread that
// delivers the entry, possibly on several threads at once, and while the log services hold their
// locks: the log manager's service lock (as a writer while a service is being installed, else as a
// reader) and the default service's handler lock as a reader, never its tree lock. A handler must
// not wait for another thread that logs or configures loggers. It may ask for loggers, raise
// warnings and log itself; such an entry, written on the delivering thread, is dropped. A handler
// that throws from either operation is unregistered from the default log service. The library
// never deletes a handler: its owner keeps it alive while it is registered.
class QORCORE_API IQorLogHandler {
public:
    // The default log service's logger tree gained nodes or changed filter masks.
    virtual void LoggerTreeChanged() = 0;
    // One entry to show, store or forward.
    virtual void HandleLogEntry(const QorLogEntry& entry) = 0;
    virtual ~IQorLogHandler();
};

// The back end that receives every log entry and keeps the configuration of the loggers. The log
// manager calls a service from several threads at once. A client installs its own service with
// LogManager::InstallLogService and keeps it alive while it is installed.
class QORCORE_API IQorLogService {
public:
    // Delivers one entry.
    virtual void LogEntry(const QorLogEntry& entry) = 0;
    virtual void RegisterHandler(IQorLogHandler* handler) = 0;
    virtual void UnregisterHandler(IQorLogHandler* handler) = 0;
    // Takes a logger in and sets its filter mask from the service's configuration.
    virtual void RegisterLogger(IQorLogger* logger) = 0;
    virtual void UnregisterLogger(IQorLogger* logger) = 0;
    // Replaces `names` with the names under the root path.
    virtual void EnumLoggers(const std::string& rootPath, std::list<std::string>& names) = 0;
    virtual void SetSeverityFilters(const std::string& path, std::uint32_t mask) = 0;
    virtual std::uint32_t GetSeverityFilters(const std::string& path) = 0;
    // The log manager delivers entries to an installed service only while this is above 0.
    virtual std::int32_t GetHandlerCount() = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual ~IQorLogService();
};
