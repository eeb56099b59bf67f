// LogManager.cpp - the log manager: logger registry, log services and synchronous delivery.
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/LogManager.h"

#include "ErrorHandling/AssertLogHook.h"
#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/Library.h"
#include "Log/DefaultLogService.h"
#include "Log/TempSet.h"

namespace Qor {
namespace Core {

namespace {

const char* const kLOG_NAME = "Qor.Core.LogManager";

// Set after the registry of globals holds the manager, cleared when the manager is destroyed.
std::atomic<LogManager*> g_instance{nullptr};

// Per thread, so that only a re-entry on the same thread is affected (trivially destructible).
thread_local bool t_registering = false;
thread_local bool t_sending = false;

// Runs `call`, swallowing every exception but a thread cancellation's; returns whether it returned.
template <class Call> bool Swallowing(Call call)
{
    try {
        call();
        return true;
    } catch (...) {
        Platform::RethrowIfCancellation();
        return false;
    }
}

// The same, except that an InvalidLogPath reaches the caller.
template <class Call> bool PassingInvalidLogPath(Call call)
{
    try {
        call();
        return true;
    } catch (const InvalidLogPath&) {
        throw;
    } catch (...) {
        Platform::RethrowIfCancellation();
        return false;
    }
}

QorLogEntry MakeEntry(QorLogSeverityEnum severity, FormatOnce& message, const std::string& path,
                      const std::string& format)
{
    QorLogEntry entry;
    entry.Severity = severity;
    entry.LogName = path;
    entry.Format = format;
    if (!Swallowing([&] { entry.Message = message.GetText(); })) {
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

} // namespace

LogManager::LogManager()
    : m_defaultService(new DefaultLogService), m_activeService(m_defaultService.get()), m_deliverToActive(true),
      m_buffering(false), m_shutDown(false)
{
    if (AlertManager* alerts = AlertManager::Instance()) {
        alerts->AddAlertListener(*this);
    }
    InstallAssertLogListener(*this);
}

LogManager::~LogManager()
{
    UninstallAssertLogListener(*this);
    if (AlertManager* alerts = AlertManager::Instance()) {
        alerts->RemoveAlertListener(*this);
    }
    LogManager* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
    Shutdown();
}

LogManager* LogManager::Instance() { return g_instance.load(); }

void LogManager::Publish(LogManager* manager) { g_instance.store(manager); }

bool LogManager::InstalledServiceIsActive() const { return m_activeService != m_defaultService.get(); }

boost::shared_ptr<Logger> LogManager::GetLogger(const std::string& path)
{
    if (IsUnloading()) {
        return boost::shared_ptr<Logger>();
    }
    ReaderLock reader(m_registryLock);
    auto found = m_registry.find(path);
    if (found != m_registry.end()) {
        return found->second;
    }
    WriterLock writer(m_registryLock);
    found = m_registry.find(path); // re-checked: another writer may have got in first
    if (found != m_registry.end()) {
        return found->second;
    }
    boost::shared_ptr<Logger> logger(new Logger(path));
    ReaderLock services(m_serviceLock);
    RegisterWithActiveService(*logger);
    const auto inserted = m_registry.emplace(path, logger);
    if (!inserted.second) {
        // A service re-entered GetLogger for this path: its logger stays, ours must not linger there.
        Swallowing([&] { m_activeService->UnregisterLogger(logger.get()); });
    }
    return inserted.first->second;
}

void LogManager::RegisterWithActiveService(Logger& logger)
{
    if (t_registering) {
        return; // re-entered from inside a service's RegisterLogger
    }
    TempSet<bool> registering(t_registering, true);
    PassingInvalidLogPath([&] { m_activeService->RegisterLogger(&logger); });
}

bool LogManager::Exists(const std::string& path)
{
    bool exists = false;
    Swallowing([&] {
        ReaderLock services(m_serviceLock);
        exists = m_activeService->Exists(path);
    });
    return exists;
}

void LogManager::EnumLoggers(const std::string& rootPath, std::list<std::string>& names)
{
    names.clear();
    Swallowing([&] {
        ReaderLock services(m_serviceLock);
        m_activeService->EnumLoggers(rootPath, names);
    });
}

std::uint32_t LogManager::GetSeverityFilters(const std::string& path)
{
    std::uint32_t mask = 0;
    PassingInvalidLogPath([&] {
        ReaderLock services(m_serviceLock);
        mask = m_activeService->GetSeverityFilters(path);
    });
    return mask;
}

void LogManager::SetSeverityFilters(const std::string& path, std::uint32_t mask)
{
    PassingInvalidLogPath([&] {
        ReaderLock services(m_serviceLock);
        m_activeService->SetSeverityFilters(path, mask);
    });
}

void LogManager::UnregisterLogger(const std::string& path)
{
    ReaderLock reader(m_registryLock);
    if (m_registry.find(path) == m_registry.end()) {
        return;
    }
    WriterLock writer(m_registryLock);
    const auto found = m_registry.find(path); // re-checked: another writer may have got in first
    if (found == m_registry.end()) {
        return;
    }
    const boost::shared_ptr<Logger> logger = found->second;
    ReaderLock services(m_serviceLock);
    PassingInvalidLogPath([&] { m_activeService->UnregisterLogger(logger.get()); });
    m_registry.erase(found);
    if (InstalledServiceIsActive()) {
        m_defaultService->UnregisterLogger(logger.get());
    }
}

void LogManager::InstallLogService(IQorLogService& service)
{
    WriterLock services(m_serviceLock);
    if (!InstalledServiceIsActive() && !Swallowing([&] { m_defaultService->TransferToService(service); })) {
        return;
    }
    std::int32_t handlers = 0;
    if (!Swallowing([&] { handlers = service.GetHandlerCount(); })) {
        return;
    }
    m_deliverToActive.store(handlers > 0);
    m_activeService = &service;
}

void LogManager::UninstallLogService(IQorLogService& service)
{
    // The registry lock comes first, as everywhere: the loop below reads the registry.
    ReaderLock registry(m_registryLock);
    WriterLock services(m_serviceLock);
    if (m_activeService != &service) {
        return;
    }
    Swallowing([&] {
        for (const auto& entry : m_registry) {
            service.UnregisterLogger(entry.second.get());
        }
    });
    Swallowing([&] {
        for (IQorLogHandler* handler : m_defaultService->GetHandlers()) {
            service.UnregisterHandler(handler);
        }
    });
    m_deliverToActive.store(true);
    m_activeService = m_defaultService.get();
}

void LogManager::RegisterHandler(IQorLogHandler* handler)
{
    if (handler == nullptr) {
        NullPointer("pHandler").RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME, false);
        return;
    }
    ReaderLock services(m_serviceLock);
    if (Swallowing([&] { m_activeService->RegisterHandler(handler); })) {
        m_deliverToActive.store(true);
    }
    if (InstalledServiceIsActive()) {
        m_defaultService->RegisterHandler(handler);
        OnLogHandlerChange();
    }
}

void LogManager::UnregisterHandler(IQorLogHandler* handler)
{
    ReaderLock services(m_serviceLock);
    if (InstalledServiceIsActive()) {
        m_defaultService->UnregisterHandler(handler);
    }
    Swallowing([&] {
        m_activeService->UnregisterHandler(handler);
        m_deliverToActive.store(m_activeService->GetHandlerCount() > 0);
    });
}

void LogManager::OnLogHandlerChange()
{
    ReaderLock services(m_serviceLock); // re-entered when called from RegisterHandler
    m_deliverToActive.store(true);
    if (m_defaultService->HasKeptEntries()) {
        m_defaultService->TransferKeptEntries(*m_activeService);
    }
}

bool LogManager::GetBufferingMode() const { return m_buffering.load(); }

void LogManager::SetBufferingMode(bool buffered)
{
    // Buffered delivery needs the log queue and its writer thread, which do not exist yet: every
    // entry is delivered on the writing thread whatever is asked.
    static_cast<void>(buffered);
}

void LogManager::WriteLog(QorLogSeverityEnum severity, FormatOnce& message, const std::string& path,
                          const std::string& format)
{
    if (t_sending) {
        return; // written from inside a delivery on this thread
    }
    Swallowing([&] {
        const QorLogEntry entry = MakeEntry(severity, message, path, format);
        TempSet<bool> sending(t_sending, true);
        SendLogMessage(entry, true);
    });
}

// When an installed service throws, the default service becomes active again and is handed the
// entry once, so that it is not lost; a failure of the default service itself loses the entry.
void LogManager::SendLogMessage(const QorLogEntry& entry, bool onCallersThread)
{
    bool installedFailed = false;
    const bool delivered = Swallowing([&] {
        ReaderLock services(m_serviceLock);
        if (!m_deliverToActive.load()) {
            m_defaultService->LogEntry(entry);
            return;
        }
        installedFailed = InstalledServiceIsActive();
        if (installedFailed && m_defaultService->HasKeptEntries()) {
            m_defaultService->TransferKeptEntries(*m_activeService);
        }
        m_activeService->LogEntry(entry);
        installedFailed = false;
    });
    if (!delivered && installedFailed) {
        FallBackToDefaultService(onCallersThread);
        Swallowing([&] {
            ReaderLock services(m_serviceLock);
            m_defaultService->LogEntry(entry);
        });
    }
}

void LogManager::FallBackToDefaultService(bool onCallersThread)
{
    Swallowing([&] {
        // On the caller's thread only without waiting: the caller may hold locks a waiter needs.
        if (onCallersThread && !m_serviceLock.TryWaitWriterLock()) {
            return;
        }
        WriterLock services(m_serviceLock);
        if (onCallersThread) {
            m_serviceLock.WriterUnlock(); // the scope object holds the lock from here on
        }
        m_activeService = m_defaultService.get();
        m_deliverToActive.store(true);
    });
}

bool LogManager::BeginShutdown()
{
    bool first = false;
    Swallowing([&] {
        WriterLock registry(m_registryLock);
        first = !m_shutDown;
        m_shutDown = true;
    });
    return first;
}

void LogManager::Shutdown()
{
    if (BeginShutdown()) {
        Swallowing([&] { UnregisterAllLoggers(); });
    }
}

void LogManager::UnregisterAllLoggers()
{
    WriterLock registry(m_registryLock);
    if (IsExiting() || IsUnloading()) {
        m_registry.clear();
        return;
    }
    while (!m_registry.empty()) {
        ReaderLock services(m_serviceLock);
        Logger* logger = m_registry.begin()->second.get();
        m_activeService->UnregisterLogger(logger);
        if (InstalledServiceIsActive()) {
            // The default tree still points at the logger, which is destroyed below.
            m_defaultService->UnregisterLogger(logger);
        }
        m_registry.erase(m_registry.begin());
    }
}

} // namespace Core
} // namespace Qor
