// LogManager.cpp - the log manager: construction, logger registry and log services.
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
#include "Platform/ServiceSlot.h"
#include "Threads/UnboundedWait.h"

namespace Qor {
namespace Core {

namespace {

const char* const kLOG_NAME = "Qor.Core.LogManager";

// Per thread, so that only a re-entry on the same thread is affected (trivially destructible).
thread_local bool t_registering = false;

// A call of an operation of the published manager; see ServiceSlot.h for when it is refused.
using ManagerCall = Platform::ServiceSlot<LogManager>::Call;

// Runs `call`; an InvalidLogPath reaches the caller, a cancellation goes on, anything else is
// swallowed. Returns whether it returned.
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

} // namespace

// The writer thread is started without waiting for it: this may run at load, under the loader's
// lock.
LogManager::LogManager()
    : m_serviceLock(*new ReadersWriterMutex), m_defaultService(new DefaultLogService), m_activeService(m_defaultService),
      m_queue(new Queue<QorLogEntry>("", nullptr, 1000, 100, 3000)), m_writerLeftBehind(false), m_stopBacklog(0),
      m_queued(0), m_handled(0), m_dropped(0), m_deliverToActive(true), m_buffering(true), m_shutDown(false)
{
    StartWriter();
    if (AlertManager* alerts = AlertManager::Instance()) {
        alerts->AddAlertListener(*this);
    }
    QorSleep(Elapse(10, Elapse::Milliseconds), false);
}

LogManager::~LogManager()
{
    const Platform::CancellationDisabled noCancellation;
    if (AlertManager* alerts = AlertManager::Instance()) {
        alerts->RemoveAlertListener(*this);
    }
    // A broadcast that copied the listeners before the removal may still call this listener.
    Platform::ServiceSlot<AlertManager>::Quiesce();
    Shutdown();
    ReleaseWriterState();
}

LogManager* LogManager::Instance() { return Platform::ServiceSlot<LogManager>::Get(); }

bool LogManager::InstalledServiceIsActive() const { return m_activeService != m_defaultService; }

bool LogManager::IsActive(const IQorLogService& service) const
{
    ReaderLock services(m_serviceLock);
    return m_activeService == &service;
}

boost::shared_ptr<Logger> LogManager::FindLogger(const std::string& path) const
{
    ReaderLock registry(m_registryLock);
    const auto found = m_registry.find(path);
    return found == m_registry.end() ? boost::shared_ptr<Logger>() : found->second;
}

boost::shared_ptr<Logger> LogManager::InsertLogger(const std::string& path, const boost::shared_ptr<Logger>& logger)
{
    WriterLock registry(m_registryLock);
    return m_registry.emplace(path, logger).first->second;
}

bool LogManager::EraseLogger(const std::string& path, const boost::shared_ptr<Logger>& logger)
{
    WriterLock registry(m_registryLock);
    const auto found = m_registry.find(path);
    if (found == m_registry.end() || found->second != logger) {
        return false;
    }
    m_registry.erase(found);
    return true;
}

LogManager::RegistryEntry LogManager::AnyLogger() const
{
    ReaderLock registry(m_registryLock);
    return m_registry.empty() ? RegistryEntry() : RegistryEntry(*m_registry.begin());
}

std::vector<boost::shared_ptr<Logger>> LogManager::AllLoggers() const
{
    ReaderLock registry(m_registryLock);
    std::vector<boost::shared_ptr<Logger>> loggers;
    loggers.reserve(m_registry.size());
    for (const auto& entry : m_registry) {
        loggers.push_back(entry.second);
    }
    return loggers;
}

// The service lock is held from the registration to the insertion, so that no service is exchanged
// in between; the registry lock only around the lookup and the insertion.
boost::shared_ptr<Logger> LogManager::GetLogger(const std::string& path)
{
    const ManagerCall call(this);
    if (!call || IsUnloading()) {
        return boost::shared_ptr<Logger>();
    }
    if (boost::shared_ptr<Logger> found = FindLogger(path)) {
        return found;
    }
    ReaderLock services(m_serviceLock);
    IQorLogService* const active = m_activeService;
    const boost::shared_ptr<Logger> logger(new Logger(path));
    RegisterWithService(*active, *logger);
    const boost::shared_ptr<Logger> kept = InsertLogger(path, logger);
    if (kept != logger) {
        // Another thread, or a service re-entering GetLogger, got in first: its logger stays.
        Platform::CallSwallowing([&] { active->UnregisterLogger(logger.get()); });
    }
    return kept;
}

void LogManager::RegisterWithService(IQorLogService& service, Logger& logger)
{
    if (t_registering) {
        return; // re-entered from inside a service's RegisterLogger
    }
    TempSet<bool> registering(t_registering, true);
    PassingInvalidLogPath([&] { service.RegisterLogger(&logger); });
}

bool LogManager::Exists(const std::string& path)
{
    const ManagerCall call(this);
    bool exists = false;
    if (!call) {
        return exists;
    }
    Platform::CallSwallowing([&] {
        ReaderLock services(m_serviceLock);
        exists = m_activeService->Exists(path);
    });
    return exists;
}

void LogManager::EnumLoggers(const std::string& rootPath, std::list<std::string>& names)
{
    names.clear();
    const ManagerCall call(this);
    if (!call) {
        return;
    }
    Platform::CallSwallowing([&] {
        ReaderLock services(m_serviceLock);
        m_activeService->EnumLoggers(rootPath, names);
    });
}

std::uint32_t LogManager::GetSeverityFilters(const std::string& path)
{
    const ManagerCall call(this);
    std::uint32_t mask = 0;
    if (!call) {
        return mask;
    }
    PassingInvalidLogPath([&] {
        ReaderLock services(m_serviceLock);
        mask = m_activeService->GetSeverityFilters(path);
    });
    return mask;
}

void LogManager::SetSeverityFilters(const std::string& path, std::uint32_t mask)
{
    const ManagerCall call(this);
    if (!call) {
        return;
    }
    PassingInvalidLogPath([&] {
        ReaderLock services(m_serviceLock);
        m_activeService->SetSeverityFilters(path, mask);
    });
}

void LogManager::UnregisterLogger(const std::string& path)
{
    const ManagerCall call(this);
    if (!call) {
        return;
    }
    ReaderLock services(m_serviceLock);
    const boost::shared_ptr<Logger> logger = FindLogger(path);
    if (!logger) {
        return;
    }
    IQorLogService* const active = m_activeService;
    PassingInvalidLogPath([&] { active->UnregisterLogger(logger.get()); });
    if (EraseLogger(path, logger) && active != m_defaultService) {
        m_defaultService->UnregisterLogger(logger.get());
    }
}

void LogManager::InstallLogService(IQorLogService& service)
{
    const ManagerCall call(this);
    if (!call) {
        return;
    }
    WriterLock services(m_serviceLock);
    if (!InstalledServiceIsActive()
        && !Platform::CallSwallowing([&] { m_defaultService->TransferToService(service); })) {
        return;
    }
    std::int32_t handlers = 0;
    if (!Platform::CallSwallowing([&] { handlers = service.GetHandlerCount(); })) {
        return;
    }
    m_deliverToActive.store(handlers > 0);
    m_activeService = &service;
}

void LogManager::UninstallLogService(IQorLogService& service)
{
    const ManagerCall call(this);
    if (!call || !IsActive(service)) {
        return;
    }
    WriterLock services(m_serviceLock);
    if (m_activeService != &service) {
        return; // another thread got in between
    }
    // No logger is registered while the lock is held, so the copy is the set the service knows.
    const std::vector<boost::shared_ptr<Logger>> loggers = AllLoggers();
    Platform::CallSwallowing([&] {
        for (const boost::shared_ptr<Logger>& logger : loggers) {
            service.UnregisterLogger(logger.get());
        }
    });
    Platform::CallSwallowing([&] {
        for (IQorLogHandler* handler : m_defaultService->GetHandlers()) {
            service.UnregisterHandler(handler);
        }
    });
    m_deliverToActive.store(true);
    m_activeService = m_defaultService;
}

void LogManager::RegisterHandler(IQorLogHandler* handler)
{
    const ManagerCall call(this);
    if (!call) {
        return;
    }
    if (handler == nullptr) {
        NullPointer("pHandler").RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME, false);
        return;
    }
    ReaderLock services(m_serviceLock);
    IQorLogService* const active = m_activeService;
    if (Platform::CallSwallowing([&] { active->RegisterHandler(handler); })) {
        m_deliverToActive.store(true);
    }
    if (InstalledServiceIsActive()) {
        m_defaultService->RegisterHandler(handler);
        OnLogHandlerChange();
    }
}

void LogManager::UnregisterHandler(IQorLogHandler* handler)
{
    const ManagerCall call(this);
    if (!call) {
        return;
    }
    ReaderLock services(m_serviceLock);
    if (InstalledServiceIsActive()) {
        m_defaultService->UnregisterHandler(handler);
    }
    IQorLogService* const active = m_activeService;
    Platform::CallSwallowing([&] {
        active->UnregisterHandler(handler);
        m_deliverToActive.store(active->GetHandlerCount() > 0);
    });
}

void LogManager::OnLogHandlerChange()
{
    const ManagerCall call(this);
    if (!call) {
        return;
    }
    ReaderLock services(m_serviceLock); // re-entered when called from RegisterHandler
    m_deliverToActive.store(true);
    if (m_defaultService->HasKeptEntries()) {
        m_defaultService->TransferKeptEntries(*m_activeService);
    }
}

// When an installed service throws, the default service becomes active again and is handed the
// entry once, so that it is not lost; a failure of the default service itself loses the entry.
void LogManager::SendLogMessage(const QorLogEntry& entry, bool onCallersThread)
{
    bool installedFailed = false;
    const bool delivered = Platform::CallSwallowing([&] {
        ReaderLock services(m_serviceLock);
        DeliverToService(entry, installedFailed);
    });
    if (!delivered && installedFailed) {
        HandToDefaultService(entry, onCallersThread);
    }
}

// The writer's batches: one hold of the service lock for as many entries as deliver (while the
// default service is the active one, it takes them all at once, so that their records go to the
// entries file together); after an entry that failed, the fallback as for a single entry, then
// the rest.
void LogManager::SendLogMessages(const std::deque<QorLogEntry>& entries)
{
    std::size_t next = 0;
    while (next < entries.size()) {
        bool installedFailed = false;
        Platform::CallSwallowing([&] {
            ReaderLock services(m_serviceLock);
            if (!InstalledServiceIsActive()) {
                m_defaultService->LogEntries(entries, next);
            }
            for (; next < entries.size(); ++next) {
                DeliverToService(entries[next], installedFailed);
            }
        });
        if (next < entries.size()) {
            if (installedFailed) {
                HandToDefaultService(entries[next], false);
            }
            ++next;
        }
    }
}

void LogManager::DeliverToService(const QorLogEntry& entry, bool& installedFailed)
{
    installedFailed = false;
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
}

void LogManager::HandToDefaultService(const QorLogEntry& entry, bool onCallersThread)
{
    Platform::CallSwallowing([&] { FallBackToDefaultService(onCallersThread); });
    Platform::CallSwallowing([&] {
        ReaderLock services(m_serviceLock);
        m_defaultService->LogEntry(entry);
    });
}

// On the caller's thread the writer lock is only tried: the caller may hold locks a waiter needs.
void LogManager::FallBackToDefaultService(bool onCallersThread)
{
    if (onCallersThread && !m_serviceLock.TryWaitWriterLock()) {
        return;
    }
    WriterLock services(m_serviceLock);
    if (onCallersThread) {
        m_serviceLock.WriterUnlock(); // the scope object holds the tried lock from here on
    }
    m_activeService = m_defaultService;
    m_deliverToActive.store(true);
}

// A service that throws stops the loop and leaves the rest in the registry.
void LogManager::UnregisterAllLoggers()
{
    if (IsExiting() || IsUnloading()) {
        WriterLock registry(m_registryLock);
        m_registry.clear();
        return;
    }
    IQorLogService* const active = m_activeService;
    for (RegistryEntry entry = AnyLogger(); entry.second; entry = AnyLogger()) {
        active->UnregisterLogger(entry.second.get());
        if (active != m_defaultService) {
            // The default tree still points at the logger, which the registry releases below.
            m_defaultService->UnregisterLogger(entry.second.get());
        }
        EraseLogger(entry.first, entry.second);
    }
}

} // namespace Core
} // namespace Qor
