// DefaultLogService.cpp - the library's log service: handlers, kept entries and the logger tree.
#include "Log/DefaultLogService.h"

#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/StringTools.h"
#include "Log/DefaultLogFiles.h"
#include "Threads/UnboundedWait.h"

#include <boost/container/small_vector.hpp>

#include <iostream>

using namespace Qor::Core;

namespace {

// Entries go to the handlers first; those that no handler takes are put into a ring of recent
// entries and appended as text to the entries file, with standard error as the last resort.
// Loggers hang in a tree reached by dotted path, and a call that adds nodes or changes a mask
// tells the handlers once the tree lock is free. When another service is installed, kept entries,
// loggers and handlers can be passed on to it. Handlers, ring, file and tree each have their own
// lock, taken in the order the header gives.
const char* const kLOG_NAME = "Qor.Core.DefaultLogService";

// Runs an operation's body; an error leaving it gets the operation's context and goes on, anything
// else becomes a StdException or an UnknownError raised with that context and no log name.
template <class Body> auto ForwardErrors(const CodeContext& context, Body body) -> decltype(body())
{
    try {
        return body();
    } catch (Error& error) {
        error.PushContext(context);
        error.Rethrow();
    } catch (const std::exception& exception) {
        StdException(exception.what()).RaiseError(context, "", false);
    } catch (...) {
        // A cancellation has to leave the catch-all as it is, so it is let through before anything
        // becomes an UnknownError.
        Qor::Platform::RethrowIfCancellation();
        UnknownError("").RaiseError(context, "", false);
    }
    return decltype(body())(); // the raise returns only while the library unloads
}

// Takes the context by value, so a caller can extend a temporary one within a single expression.
CodeContext WithVariable(CodeContext context, const char* name, const std::string& value)
{
    context.SetVariable(name, value);
    return context;
}

} // namespace

// The ring gets its capacity here; a circular_buffer of capacity 0 would silently drop each push.
DefaultLogService::DefaultLogService() : m_root("", nullptr), m_kept(sMAX_KEPT_ENTRIES) {}

DefaultLogService::~DefaultLogService() = default;

LogManager::IDefaultLogService::~IDefaultLogService() = default;

IQorLogService::~IQorLogService() = default;

IQorLogHandler::~IQorLogHandler() = default;

// The handlers are copied, as a handler may unregister itself (or another) while it is called; a
// few of them fit the copy without an allocation per entry.
template <class Call> std::size_t DefaultLogService::CallHandlers(Call call)
{
    std::vector<IQorLogHandler*> failed;
    std::size_t succeeded = 0;
    // An earlier handler may unregister a later one, which is still called from this copy, so a
    // handler must stay alive until the pass ends.
    const boost::container::small_vector<IQorLogHandler*, 8> handlers(m_handlers.begin(), m_handlers.end());
    for (IQorLogHandler* handler : handlers) {
        try {
            call(*handler);
            ++succeeded;
        } catch (...) {
            Qor::Platform::RethrowIfCancellation();
            // Removal waits until the loop is over, so the remaining handlers still get the call.
            // With three handlers of which one throws, the result is 2 and the entry counts as
            // taken.
            failed.push_back(handler);
        }
    }
    for (IQorLogHandler* handler : failed) {
        UnregisterHandler(handler); // an upgrade of the reader hold
    }
    return succeeded;
}

void DefaultLogService::LogEntry(const QorLogEntry& entry)
{
    if (IsUnloading()) {
        return;
    }
    ReaderLock handlers(m_handlerLock);
    if (CallHandlers([&entry](IQorLogHandler& handler) { handler.HandleLogEntry(entry); }) > 0) {
        return;
    }
    // Taken before the handler lock is released: otherwise a handler could be registered and the
    // kept entries transferred in between, and this entry would be kept too late to go with them.
    // It stays held through the write, so file and ring have the same order.
    Lock kept(m_keptLock, UnboundedWait());
    handlers.Release();
    Keep(entry);
    WriteToFile(DefaultLogFiles::EntryText(entry));
}

void DefaultLogService::LogEntries(const std::deque<QorLogEntry>& entries, std::size_t& next)
{
    ReaderLock handlers(m_handlerLock);
    // Points into the caller's deque, which must not change during the call.
    std::vector<const QorLogEntry*> unhandled;
    for (; next < entries.size(); ++next) {
        if (IsUnloading()) {
            // With five entries and the unload noticed at index 3, next becomes 5; an entry found
            // unhandled before that is still kept and written below.
            next = entries.size(); // the rest is dropped, as LogEntry drops each
            break;
        }
        const QorLogEntry& entry = entries[next];
        if (CallHandlers([&entry](IQorLogHandler& handler) { handler.HandleLogEntry(entry); }) == 0) {
            unhandled.push_back(&entry);
        }
    }
    if (unhandled.empty()) {
        return;
    }
    Lock kept(m_keptLock, UnboundedWait());
    handlers.Release();
    std::string records;
    for (const QorLogEntry* entry : unhandled) {
        Keep(*entry);
        records += DefaultLogFiles::EntryText(*entry);
    }
    WriteToFile(records);
}

void DefaultLogService::WriteToFile(const std::string& records)
{
    Lock file(m_fileLock, UnboundedWait());
    // When opening fails the write is not tried, and the records go to standard error instead.
    if (!(OpenLogFile() && m_entriesFile.Write(records))) {
        std::cerr << records << std::flush;
    }
}

bool DefaultLogService::OpenLogFile()
{
    if (m_entriesFile.IsOpen()) {
        return true;
    }
    const PathName document = DefaultLogFiles::PathOf(DefaultLogFiles::sDOCUMENT_NAME);
    // Tried only while the entries file is closed. A document that already exists is no failure,
    // and a failed one does not stop the entries file from being opened.
    if (DefaultLogFiles::CreateDocument(document) == DefaultLogFiles::eFAILED) {
        std::cerr << "WARNING: Failed to create default log file named: \n" << static_cast<const std::string&>(document) << "\n" << std::flush;
    }
    return m_entriesFile.Open();
}

void DefaultLogService::Keep(const QorLogEntry& entry)
{
    m_kept.push_back(entry);
}

void DefaultLogService::RegisterHandler(IQorLogHandler* handler)
{
    if (handler != nullptr) {
        WriterLock handlers(m_handlerLock);
        m_handlers.insert(handler);
    }
}

void DefaultLogService::UnregisterHandler(IQorLogHandler* handler)
{
    if (handler != nullptr) {
        WriterLock handlers(m_handlerLock);
        m_handlers.erase(handler);
    }
}

std::int32_t DefaultLogService::GetHandlerCount()
{
    ReaderLock handlers(m_handlerLock);
    // No handler and one handler both give 1, three give 3, so a caller cannot tell none from one.
    return m_handlers.empty() ? 1 : static_cast<std::int32_t>(m_handlers.size());
}

std::vector<IQorLogHandler*> DefaultLogService::GetHandlers() const
{
    ReaderLock handlers(m_handlerLock);
    return std::vector<IQorLogHandler*>(m_handlers.begin(), m_handlers.end());
}

void DefaultLogService::TransferKeptEntries(IQorLogService& service)
{
    Lock kept(m_keptLock, UnboundedWait());
    for (const QorLogEntry& entry : m_kept) {
        service.LogEntry(entry);
    }
    // Reached only after every entry was delivered: if the service throws at the third of five,
    // all five remain, and another transfer starts again with the first.
    m_kept.clear();
}

bool DefaultLogService::HasKeptEntries() const
{
    Lock kept(m_keptLock, UnboundedWait());
    return !m_kept.empty();
}

void DefaultLogService::TransferToService(IQorLogService& service)
{
    {
        WriterLock tree(m_treeLock);
        m_root.TransferLoggers(service);
    }
    QorLogEntry entry;
    entry.Severity = QorLogInformational;
    entry.Message = "Transfering log handler from default to installed log service.";
    entry.LogName = kLOG_NAME;
    entry.Format = "plain";
    std::vector<IQorLogHandler*> accepted;
    ReaderLock handlers(m_handlerLock);
    CallHandlers([&](IQorLogHandler& handler) {
        handler.HandleLogEntry(entry);
        // Comes after the call, so a handler that throws is not passed on; CallHandlers
        // unregisters it here. Those accepted also stay in m_handlers.
        accepted.push_back(&handler);
    });
    // Released first, so the other service's registration does not run under this service's
    // handler lock.
    handlers.Release();
    for (IQorLogHandler* handler : accepted) {
        service.RegisterHandler(handler);
    }
    // Keeps the close from falling into another thread's write.
    Lock file(m_fileLock, UnboundedWait());
    m_entriesFile.Close();
}

void DefaultLogService::RegisterLogger(IQorLogger* logger)
{
    AtLoggerNode(logger, &LoggerTreeNode::AddLogger, QOR_CODE_CONTEXT());
}

void DefaultLogService::UnregisterLogger(IQorLogger* logger)
{
    AtLoggerNode(logger, &LoggerTreeNode::RemoveLogger, QOR_CODE_CONTEXT());
}

void DefaultLogService::AtLoggerNode(IQorLogger* logger, void (LoggerTreeNode::*action)(IQorLogger*),
                                     const CodeContext& context)
{
    if (logger == nullptr) {
        return;
    }
    ForwardErrors(context, [&] {
        // Lives outside the lock scope so that handlers are told after the tree lock is gone; one
        // that registers a logger needs that lock itself.
        bool created = false;
        {
            WriterLock tree(m_treeLock);
            if (LoggerTreeNode* node = GetLoggerNode(logger->GetPath(), created)) {
                (node->*action)(logger);
            }
        }
        NotifyIf(created);
    });
}

void DefaultLogService::EnumLoggers(const std::string& rootPath, std::list<std::string>& names)
{
    // Cleared up front, so a missing node or an invalid path leaves an empty list.
    names.clear();
    ForwardErrors(WithVariable(QOR_CODE_CONTEXT(), "p_sRootPath", rootPath), [&] {
        ReaderLock tree(m_treeLock);
        if (const LoggerTreeNode* node = FindLoggerNode(rootPath)) {
            node->EnumChildren(names);
        }
    });
}

void DefaultLogService::SetSeverityFilters(const std::string& path, std::uint32_t mask)
{
    ForwardErrors(WithVariable(QOR_CODE_CONTEXT(), "p_sPath", path), [&] {
        bool created = false;
        bool changed = false;
        {
            WriterLock tree(m_treeLock);
            LoggerTreeNode* node = GetLoggerNode(path, created);
            // A new node starts with mask 46: asking for 46 on a new path notifies once, for the
            // node, and any other mask notifies twice.
            changed = node != nullptr && node->GetSeverityFilters() != mask;
            if (changed) {
                const std::uint32_t inherited = node->GetInheritedSeverityFilters();
                // Read before the new mask replaces it. With 46 inherited, an old mask of 46 and a
                // new one of 7, the effective mask goes from 46 to 6.
                const std::uint32_t old = node->GetSeverityFilters();
                node->SetSeverityFilters(mask);
                node->PropagateSeverityFilters(old & inherited, mask & inherited);
                node->ApplyEffectiveSeverityFilters();
            }
        }
        NotifyIf(created); // for the new nodes
        NotifyIf(changed); // for the new mask
    });
}

std::uint32_t DefaultLogService::GetSeverityFilters(const std::string& path)
{
    return ForwardErrors(WithVariable(QOR_CODE_CONTEXT(), "p_sPath", path), [&] {
        bool created = false;
        std::uint32_t mask = 0;
        {
            // A writer even for a query, as the lookup may add nodes.
            WriterLock tree(m_treeLock);
            const LoggerTreeNode* node = GetLoggerNode(path, created);
            mask = node ? node->GetSeverityFilters() : 0u;
        }
        NotifyIf(created);
        return mask;
    });
}

bool DefaultLogService::Exists(const std::string& path)
{
    ReaderLock tree(m_treeLock);
    return FindLoggerNode(path) != nullptr;
}

template <class Step>
DefaultLogService::LoggerTreeNode* DefaultLogService::WalkPath(const std::string& path, Step step)
{
    std::vector<std::string> components;
    StringTools::Split(path, ".", components);
    LoggerTreeNode* node = &m_root;
    for (std::size_t i = 0; i < components.size() && node != nullptr; ++i) {
        // A leading dot is skipped, so ".a.b" and "a.b" reach the same node, while "a..b" raises
        // at index 1. An empty path ends at the root.
        if (!components[i].empty()) {
            node = step(*node, components[i]);
        } else if (i > 0) {
            InvalidLogPath(path).RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME, false);
            return nullptr;
        }
    }
    return node;
}

DefaultLogService::LoggerTreeNode* DefaultLogService::FindLoggerNode(const std::string& path)
{
    return WalkPath(path, [](LoggerTreeNode& node, const std::string& component) { return node.FindChild(component); });
}

DefaultLogService::LoggerTreeNode* DefaultLogService::GetLoggerNode(const std::string& path, bool& created)
{
    return WalkPath(path, [&created](LoggerTreeNode& parent, const std::string& component) {
        // GetChild returns a reference, so this walk gives null only for an invalid path.
        return &parent.GetChild(component, created);
    });
}

void DefaultLogService::NotifyIf(bool treeChanged)
{
    if (treeChanged) {
        NotifyLoggerTreeChanged();
    }
}

void DefaultLogService::NotifyLoggerTreeChanged()
{
    ReaderLock handlers(m_handlerLock);
    // The count is ignored, but a handler that throws here is unregistered and gets no further
    // entries either.
    CallHandlers([](IQorLogHandler& handler) { handler.LoggerTreeChanged(); });
}
