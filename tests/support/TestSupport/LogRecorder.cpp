// LogRecorder.cpp - a log handler that records the entries it is shown, and its registration for a scope.
#include "TestSupport/LogRecorder.h"

#include "Log/LogManagerInternals.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace TestSupport {

namespace {

// Lets the log's writer thread deliver what was written before a handler is read or removed.
void AwaitQueuedEntries()
{
    if (Qor::Core::LogManager* manager = Qor::Core::LogManager::Instance()) {
        Qor::Core::LogManagerInternals::WaitUntilDelivered(*manager, Qor::Core::Elapse(30, Qor::Core::Elapse::Seconds));
    }
}

} // namespace

void RecordingHandler::HandleLogEntry(const QorLogEntry& entry)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_calls;
    if (m_throws) {
        throw std::runtime_error("handler fails");
    }
    m_entries.push_back(entry);
}

void RecordingHandler::LoggerTreeChanged()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_treeChanges;
}

std::vector<QorLogEntry> RecordingHandler::EntriesOf(const std::string& logName) const
{
    AwaitQueuedEntries();
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<QorLogEntry> found;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(found),
                 [&](const QorLogEntry& entry) { return entry.LogName == logName; });
    return found;
}

int RecordingHandler::Calls() const
{
    AwaitQueuedEntries();
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

int RecordingHandler::TreeChanges() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_treeChanges;
}

HandlerScope::HandlerScope(IQorLogHandler& handler) : m_handler(handler)
{
    Qor::Core::LogManager::Instance()->RegisterHandler(&m_handler);
}

HandlerScope::~HandlerScope()
{
    AwaitQueuedEntries();
    Qor::Core::LogManager::Instance()->UnregisterHandler(&m_handler);
}

} // namespace TestSupport
