// LogTestSupport.h - a recording log service and a constructible logger for the logging tests.
#pragma once

#include "Infrastructure/QorCore/LogManager.h"
#include "Log/LogManagerInternals.h"

#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace LogTest {

// Waits until the writer thread of the published manager has delivered what was queued so far.
inline void AwaitDelivery()
{
    if (Qor::Core::LogManager* manager = Qor::Core::LogManager::Instance()) {
        Qor::Core::LogManagerInternals::WaitUntilDelivered(*manager, Qor::Core::Elapse(30, Qor::Core::Elapse::Seconds));
    }
}

// Delivery on the writing thread for the length of a scope.
class SynchronousDelivery {
public:
    SynchronousDelivery() { Qor::Core::LogManager::Instance()->SetBufferingMode(false); }
    ~SynchronousDelivery() { Qor::Core::LogManager::Instance()->SetBufferingMode(true); }
    SynchronousDelivery(const SynchronousDelivery&) = delete;
    SynchronousDelivery& operator=(const SynchronousDelivery&) = delete;
};

// A logger that a test may construct itself.
class TestLogger : public Qor::Core::Logger {
public:
    explicit TestLogger(const std::string& path) : Logger(path) {}
};

// A log service that records every call; its handler count and failures are set by the test.
class RecordingService : public IQorLogService {
public:
    void LogEntry(const QorLogEntry& entry) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (throwOnEntry) {
            throw std::runtime_error("service fails");
        }
        entries.push_back(entry);
    }
    void RegisterHandler(IQorLogHandler* handler) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handlers.insert(handler);
    }
    void UnregisterHandler(IQorLogHandler* handler) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        handlers.erase(handler);
    }
    void RegisterLogger(IQorLogger* logger) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        loggers.insert(logger->GetPath());
    }
    void UnregisterLogger(IQorLogger* logger) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        loggers.erase(logger->GetPath());
    }
    void EnumLoggers(const std::string&, std::list<std::string>& names) override { names.assign(loggers.begin(), loggers.end()); }
    void SetSeverityFilters(const std::string& path, std::uint32_t mask) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        filters[path] = mask;
    }
    std::uint32_t GetSeverityFilters(const std::string& path) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return filters.count(path) ? filters[path] : 46;
    }
    std::int32_t GetHandlerCount() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return handlerCountOverride >= 0 ? handlerCountOverride : static_cast<std::int32_t>(handlers.size());
    }
    bool Exists(const std::string& path) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return filters.count(path) != 0;
    }

    // The messages of one log name, in order of arrival.
    std::vector<std::string> MessagesOf(const std::string& logName)
    {
        AwaitDelivery();
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> found;
        for (const QorLogEntry& entry : entries) {
            if (entry.LogName == logName) {
                found.push_back(entry.Message);
            }
        }
        return found;
    }

    bool throwOnEntry = false;
    std::int32_t handlerCountOverride = -1; // -1: the number of registered handlers
    std::vector<QorLogEntry> entries;
    std::set<IQorLogHandler*> handlers;
    std::set<std::string> loggers;
    std::map<std::string, std::uint32_t> filters;

private:
    std::mutex m_mutex;
};

// Installs a service for the length of a scope.
class ServiceScope {
public:
    explicit ServiceScope(IQorLogService& service) : m_service(service)
    {
        Qor::Core::LogManager::Instance()->InstallLogService(m_service);
    }
    ~ServiceScope()
    {
        AwaitDelivery();
        Qor::Core::LogManager::Instance()->UninstallLogService(m_service);
    }

private:
    IQorLogService& m_service;
};

} // namespace LogTest
