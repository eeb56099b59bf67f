// DefaultLogService.h - the log service of the library: handlers, kept entries and the logger tree.
#pragma once

#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"
#include "Log/DefaultLogEntriesFile.h"

#include <boost/circular_buffer.hpp>

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The service the log manager starts with. It shows each entry to its handlers and, while it has
// none (or all of them fail), keeps the last 1000 entries for a service installed later and appends
// them to the default log file in the process folder (standard error when that fails). Loggers
// live in a tree of dotted paths whose masks are inherited: a logger registered at a path gets the
// AND of the masks from the root down to its node.
//
// Locks: the handler lock before the kept lock, the kept lock before the file lock, and the entries
// file's named mutex (a bounded wait) last. The tree lock is never held while another lock of
// the service is awaited or a handler is called, so a handler (called under the handler lock as a
// reader) may register loggers while other threads do and handlers come and go.
class QORCORE_INTERNAL DefaultLogService : public Qor::Core::LogManager::IDefaultLogService {
public:
    static constexpr std::size_t sMAX_KEPT_ENTRIES = 1000;

    // One component of a dotted path. Its Logger part holds the node's name (empty for the root)
    // and its own mask; its path is built from the names up to the root, so that a tree of long
    // paths takes memory linear in their length. Children are held by value in a container whose
    // elements never move, so parent pointers stay valid. Every walk over a subtree (destruction
    // included) is a loop, so any depth is safe.
    class QORCORE_INTERNAL LoggerTreeNode : public Qor::Core::Logger {
    public:
        LoggerTreeNode(const std::string& name, LoggerTreeNode* parent);
        LoggerTreeNode(const LoggerTreeNode&) = delete;
        LoggerTreeNode& operator=(const LoggerTreeNode&) = delete;
        ~LoggerTreeNode() override;

        // The names from the root down, joined by ".".
        std::string GetPath() const override;

        // Adds the logger (not owned) and sets its mask to this node's effective mask.
        void AddLogger(IQorLogger* p_pLogger);
        void RemoveLogger(IQorLogger* logger);
        // The child of that name, created (mask 46) when missing; `created` is set when it was.
        LoggerTreeNode& GetChild(const std::string& component, bool& created);
        // The child of that name, or null.
        LoggerTreeNode* FindChild(const std::string& component);
        // Replaces `names` with the names of the children.
        void EnumChildren(std::list<std::string>& names) const;
        // The AND of this node's mask and those of all its ancestors.
        std::uint32_t GetEffectiveSeverityFilters() const;
        // The AND of 65535 and the masks of all ancestors.
        std::uint32_t GetInheritedSeverityFilters() const;
        // Stores b when the effective mask changes from a to b, and narrows the descendants alike.
        void PropagateSeverityFilters(std::uint32_t a, std::uint32_t b);
        // Gives every logger at and below this node its node's effective mask.
        void ApplyEffectiveSeverityFilters();
        // Registers the loggers of this subtree with another service, parents first, telling it the
        // mask of each path it does not know; a logger it refuses leaves the tree.
        void TransferLoggers(IQorLogService& service);

    private:
        typedef std::unordered_map<std::string, LoggerTreeNode> Children;

        // Calls visit(node, path) on this node and every node below it, parents first.
        template <class Visit> void ForEachInSubtree(Visit visit);

        std::unordered_set<IQorLogger*> m_loggers;
        Children m_children;
        LoggerTreeNode* m_parent;
    };

    DefaultLogService();
    ~DefaultLogService() override;

    // Shows the entry to the handlers; without one that takes it, keeps it. Nothing while the
    // library unloads.
    void LogEntry(const QorLogEntry& entry) QOR_EXCLUDES(m_treeLock) override;
    // A null handler is ignored; a handler registered twice is held once.
    void RegisterHandler(IQorLogHandler* handler) override;
    void UnregisterHandler(IQorLogHandler* handler) override;
    // A null logger is ignored. Raises InvalidLogPath for an invalid path.
    void RegisterLogger(IQorLogger* logger) override;
    void UnregisterLogger(IQorLogger* logger) override;
    // The names of the direct children of the root path's node; none when it does not exist.
    void EnumLoggers(const std::string& rootPath, std::list<std::string>& names) override;
    // Sets the node's mask (creating the node), narrows the descendants, gives the registered loggers
    // at and below it their new effective masks and tells the handlers; nothing when the node already
    // has the mask.
    void SetSeverityFilters(const std::string& path, std::uint32_t mask) override;
    // The node's mask; the node is created (mask 46) when missing.
    std::uint32_t GetSeverityFilters(const std::string& path) override;
    // The number of handlers, but at least 1: the default service always counts as handled.
    std::int32_t GetHandlerCount() override;
    // Whether the path's node exists; creates nothing. Raises InvalidLogPath for an invalid path
    // whose components before the empty one all exist.
    bool Exists(const std::string& path) override;

    // Delivers entries[next] onwards in order, as LogEntry does each, advancing `next` past each
    // entry shown to the handlers; the entries no handler took are kept and appended to the
    // entries file with one write, their records contiguous.
    void LogEntries(const std::deque<QorLogEntry>& entries, std::size_t& next) QOR_EXCLUDES(m_treeLock);

    // Hands the kept entries, oldest first, to the service and forgets them; when the service throws
    // they stay kept and the exception propagates.
    void TransferKeptEntries(IQorLogService& service);
    bool HasKeptEntries() const;
    // Run when a service is installed: the logger tree and the handlers go over to it, and the
    // entries file is closed (the next entry that reaches it opens it anew).
    void TransferToService(IQorLogService& service) QOR_EXCLUDES(m_treeLock);
    // A copy of the handler set.
    std::vector<IQorLogHandler*> GetHandlers() const;

private:
    // The node of the path, or null when a component is missing.
    LoggerTreeNode* FindLoggerNode(const std::string& path) QOR_REQUIRES_SHARED(m_treeLock);
    // The node of the path, creating missing nodes; sets `created` when it did, so that the caller
    // tells the handlers once it has released the tree lock. Null when the path is invalid and the
    // raise returned (during unload).
    LoggerTreeNode* GetLoggerNode(const std::string& path, bool& created) QOR_REQUIRES(m_treeLock);
    template <class Step> LoggerTreeNode* WalkPath(const std::string& path, Step step) QOR_REQUIRES_SHARED(m_treeLock);
    // Calls `call` on each handler and unregisters those that throw; returns how many returned
    // normally. The caller holds the handler lock as a reader.
    template <class Call> std::size_t CallHandlers(Call call) QOR_REQUIRES_SHARED(m_handlerLock);
    // Under the tree lock as a writer, applies `action` to the logger at the node of its path
    // (created as needed); a null logger is ignored. Errors are forwarded with `context`.
    void AtLoggerNode(IQorLogger* logger, void (LoggerTreeNode::*action)(IQorLogger*),
                      const Qor::Core::CodeContext& context);
    void NotifyLoggerTreeChanged() QOR_EXCLUDES(m_treeLock);
    void NotifyIf(bool treeChanged) QOR_EXCLUDES(m_treeLock);
    void Keep(const QorLogEntry& entry) QOR_REQUIRES(m_keptLock);
    // Appends the records (whole records, one or more) to the entries file, or writes them to
    // standard error.
    void WriteToFile(const std::string& records) QOR_REQUIRES(m_keptLock) QOR_EXCLUDES(m_fileLock);
    // Creates "DefaultLog.xml" when missing (a warning on standard error when that fails) and opens
    // the entries file; whether it is open.
    bool OpenLogFile() QOR_REQUIRES(m_fileLock);

    mutable Qor::Core::ReadersWriterMutex m_treeLock;
    mutable Qor::Core::ReadersWriterMutex m_handlerLock;
    mutable Qor::Core::Mutex m_keptLock;
    LoggerTreeNode m_root QOR_GUARDED_BY(m_treeLock);
    std::unordered_set<IQorLogHandler*> m_handlers QOR_GUARDED_BY(m_handlerLock);
    // Full, it takes a new entry in the place of the oldest, reusing that entry's strings.
    boost::circular_buffer<QorLogEntry> m_kept QOR_GUARDED_BY(m_keptLock);
    mutable Qor::Core::Mutex m_fileLock;
    DefaultLogEntriesFile m_entriesFile QOR_GUARDED_BY(m_fileLock);
};
