// LogRecorder.h - a log handler that records the entries it is shown, and its registration for a scope.
#pragma once

#include "Infrastructure/QorCore/LogManager.h"

#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

// Records what it is shown; may be told to throw. Safe on several threads.
class RecordingHandler : public IQorLogHandler {
public:
    explicit RecordingHandler(bool throws = false) : m_throws(throws) {}

    // Counts the call, then throws std::runtime_error("handler fails") when told to, else records.
    void HandleLogEntry(const QorLogEntry& entry) override;
    void LoggerTreeChanged() override;

    // The entries of one log name, in order of arrival.
    std::vector<QorLogEntry> EntriesOf(const std::string& logName) const;
    int Calls() const;
    int TreeChanges() const;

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
    explicit HandlerScope(IQorLogHandler& handler);
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    IQorLogHandler& m_handler;
};

} // namespace TestSupport
