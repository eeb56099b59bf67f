// LogTestSupport.h - recording handlers, a recording log service and a constructible logger for the
// logging tests.
#pragma once

#include "Infrastructure/QorCore/LogManager.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace LogTest {

// A logger that a test may construct itself.
class TestLogger : public Qor::Core::Logger {
public:
    explicit TestLogger(const std::string& path) : Logger(path) {}
};

// Records what it is shown; may be told to throw. Safe on several threads.
class RecordingHandler : public IQorLogHandler {
public:
    explicit RecordingHandler(bool throws = false) : m_throws(throws) {}

    void HandleLogEntry(const QorLogEntry& entry) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls;
        if (m_throws) {
            throw std::runtime_error("handler fails");
        }
        m_entries.push_back(entry);
    }
    void LoggerTreeChanged() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_treeChanges;
    }

    // The entries of one log name, in order of arrival.
    std::vector<QorLogEntry> EntriesOf(const std::string& logName) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<QorLogEntry> found;
        std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(found),
                     [&](const QorLogEntry& entry) { return entry.LogName == logName; });
        return found;
    }
    int Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    int TreeChanges() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_treeChanges;
    }

private:
    mutable std::mutex m_mutex;
    bool m_throws;
    int m_calls = 0;
    int m_treeChanges = 0;
    std::vector<QorLogEntry> m_entries;
};

// Registers a handler with the log manager for the length of a scope.
class HandlerScope {
public:
    explicit HandlerScope(IQorLogHandler& handler) : m_handler(handler)
    {
        Qor::Core::LogManager::Instance()->RegisterHandler(&m_handler);
    }
    ~HandlerScope() { Qor::Core::LogManager::Instance()->UnregisterHandler(&m_handler); }

private:
    IQorLogHandler& m_handler;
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
    ~ServiceScope() { Qor::Core::LogManager::Instance()->UninstallLogService(m_service); }

private:
    IQorLogService& m_service;
};

} // namespace LogTest
