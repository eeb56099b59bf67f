// DefaultLogService.h - the log service of the library: handlers, kept entries and the logger tree.
#pragma once

#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/Mutex.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The service the log manager starts with. It shows each entry to its handlers and, while it has
// none (or all of them fail), keeps the last 1000 entries for a service installed later. Loggers
// live in a tree of dotted paths whose masks are inherited: a logger registered at a path gets the
// AND of the masks from the root down to its node.
//
// Locks, always in this order: the tree lock, the handler lock, the kept lock. Handlers are called
// while the handler lock is held as a reader (and, for LoggerTreeChanged, the tree lock as a writer).
class QORCORE_INTERNAL DefaultLogService : public Qor::Core::LogManager::IDefaultLogService {
public:
    static constexpr std::size_t sMAX_KEPT_ENTRIES = 1000;

    // One component of a dotted path. Its Logger part holds the node's path (empty for the root),
    // its name and its own mask; children are held by value in a container whose elements never
    // move, so parent pointers stay valid.
    class QORCORE_INTERNAL LoggerTreeNode : public Qor::Core::Logger {
    public:
        LoggerTreeNode(const std::string& path, LoggerTreeNode* parent);
        LoggerTreeNode(const LoggerTreeNode&) = delete;
        LoggerTreeNode& operator=(const LoggerTreeNode&) = delete;
        ~LoggerTreeNode() override;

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
        std::unordered_set<IQorLogger*> m_loggers;
        std::unordered_map<std::string, LoggerTreeNode> m_children;
        LoggerTreeNode* m_parent;
    };

    DefaultLogService();
    ~DefaultLogService() override;

    // Shows the entry to the handlers; without one that takes it, keeps it. Nothing while the
    // library unloads.
    void LogEntry(const QorLogEntry& entry) override;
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

    // Hands the kept entries, oldest first, to the service and forgets them; when the service throws
    // they stay kept and the exception propagates.
    void TransferKeptEntries(IQorLogService& service);
    bool HasKeptEntries() const;
    // Run when a service is installed: the logger tree and the handlers go over to it.
    void TransferToService(IQorLogService& service);
    // A copy of the handler set.
    std::vector<IQorLogHandler*> GetHandlers() const;

private:
    // The node of the path, or null when a component is missing.
    LoggerTreeNode* FindLoggerNode(const std::string& path);
    // The node of the path, creating missing nodes and telling the handlers when it did. Null when
    // the path is invalid and the raise returned (during unload).
    LoggerTreeNode* GetLoggerNode(const std::string& path);
    template <class Step> LoggerTreeNode* WalkPath(const std::string& path, Step step);
    // Calls `call` on each handler and unregisters those that throw; returns how many returned
    // normally. The caller holds the handler lock as a reader.
    template <class Call> std::size_t CallHandlers(Call call);
    // Under the tree lock as a writer, applies `action` to the logger at the node of its path
    // (created as needed); a null logger is ignored. Errors are forwarded with `context`.
    void AtLoggerNode(IQorLogger* logger, void (LoggerTreeNode::*action)(IQorLogger*),
                      const Qor::Core::CodeContext& context);
    void NotifyLoggerTreeChanged();
    void Keep(const QorLogEntry& entry);

    LoggerTreeNode m_root;
    std::unordered_set<IQorLogHandler*> m_handlers;
    mutable Qor::Core::ReadersWriterMutex m_treeLock;
    mutable Qor::Core::ReadersWriterMutex m_handlerLock;
    std::deque<QorLogEntry> m_kept;
    mutable Qor::Core::Mutex m_keptLock;
};
