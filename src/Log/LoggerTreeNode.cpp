// LoggerTreeNode.cpp - one node of the default log service's logger tree.
#include "Log/DefaultLogService.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/Cancellation.h"

#include <tuple>
#include <utility>
#include <vector>

using Qor::Core::Logger;

// Holds a tree of named loggers in which a node has its own severity filters, a set of attached
// loggers and its children by name. A node's effective mask is its own filters ANDed with those of
// its ancestors, and attached loggers receive that mask. PropagateSeverityFilters adjusts the
// nodes' own filters down the tree, while ApplyEffectiveSeverityFilters hands the resulting masks
// to the attached loggers. Walks over descendants keep their own stack in a vector, so a deep tree
// does not use up the call stack.
DefaultLogService::LoggerTreeNode::LoggerTreeNode(const std::string& name, LoggerTreeNode* parent)
    : Logger(name), m_parent(parent)
{
}

// The descendants are taken apart level by level, so that no destructor recurses.
DefaultLogService::LoggerTreeNode::~LoggerTreeNode()
{
    std::vector<Children> pending;
    pending.push_back(std::move(m_children));
    while (!pending.empty()) {
        Children children = std::move(pending.back());
        pending.pop_back();
        for (auto& child : children) {
            // The child gives up its map before `children` goes out of scope, so its own
            // destructor finds nothing below it.
            pending.push_back(std::move(child.second.m_children));
        }
    }
}

std::string DefaultLogService::LoggerTreeNode::GetPath() const
{
    std::vector<const LoggerTreeNode*> nodes;
    std::size_t length = 0;
    // The loop stops before the node without a parent, so the root's name is not part of a path
    // and the root's own path is empty. For "Core" below "Qor" below the root the result is
    // "Qor.Core".
    for (const LoggerTreeNode* node = this; node->m_parent != nullptr; node = node->m_parent) {
        nodes.push_back(node);
        length += node->GetName().size() + 1;
    }
    std::string path;
    path.reserve(length);
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
        if (!path.empty()) {
            path += '.';
        }
        path += (*node)->GetName();
    }
    return path;
}

// Calls visit for this node first and then for its descendants. The path passed to visit is one
// shared buffer that changes with the next node, so a visitor that keeps it must copy it. Nodes
// waiting in pending are held by pointer and must not be removed by visit.
template <class Visit> void DefaultLogService::LoggerTreeNode::ForEachInSubtree(Visit visit)
{
    // Depth first: when a node is taken, the path text holds its parent's path up to the length
    // kept with it, since everything visited in between lies below that parent.
    std::string path = GetPath();
    std::vector<std::pair<LoggerTreeNode*, std::size_t>> pending{{this, path.size()}};
    bool first = true;
    while (!pending.empty()) {
        LoggerTreeNode* node = nullptr;
        std::size_t parentLength = 0;
        std::tie(node, parentLength) = pending.back();
        pending.pop_back();
        // GetPath already gave the starting node's full path, so its name is not added again.
        if (!first) {
            // With "A.B.C" in the buffer and D, a child of A, next, the text is cut to length 1
            // and becomes "A.D".
            path.resize(parentLength);
            if (!path.empty()) {
                path += '.';
            }
            path += node->GetName();
        }
        first = false;
        visit(*node, static_cast<const std::string&>(path));
        for (auto& child : node->m_children) {
            pending.emplace_back(&child.second, path.size());
        }
    }
}

void DefaultLogService::LoggerTreeNode::AddLogger(IQorLogger* p_pLogger)
{
    QOR_ASSERT(0 != p_pLogger);
    if (p_pLogger == nullptr) {
        return;
    }
    m_loggers.insert(p_pLogger);
    // A newly attached logger gets the current mask at once instead of waiting for the next
    // change.
    p_pLogger->SetSeverityFilters(GetEffectiveSeverityFilters());
}

void DefaultLogService::LoggerTreeNode::RemoveLogger(IQorLogger* logger) { m_loggers.erase(logger); }

DefaultLogService::LoggerTreeNode& DefaultLogService::LoggerTreeNode::GetChild(const std::string& component,
                                                                               bool& created)
{
    const auto result = m_children.try_emplace(component, component, this);
    // The flag is set but never cleared, so one variable started at false can tell over several
    // calls whether something was created.
    created |= result.second;
    return result.first->second;
}

DefaultLogService::LoggerTreeNode* DefaultLogService::LoggerTreeNode::FindChild(const std::string& component)
{
    const auto found = m_children.find(component);
    return found == m_children.end() ? nullptr : &found->second;
}

void DefaultLogService::LoggerTreeNode::EnumChildren(std::list<std::string>& names) const
{
    names.clear();
    for (const auto& child : m_children) {
        names.push_back(child.first);
    }
}

std::uint32_t DefaultLogService::LoggerTreeNode::GetEffectiveSeverityFilters() const
{
    return GetSeverityFilters() & GetInheritedSeverityFilters();
}

std::uint32_t DefaultLogService::LoggerTreeNode::GetInheritedSeverityFilters() const
{
    // Starting with the low sixteen bits set means that a root inherits 65535 and that higher bits
    // are masked out.
    std::uint32_t mask = 65535;
    for (const LoggerTreeNode* node = m_parent; node != nullptr; node = node->m_parent) {
        mask &= node->GetSeverityFilters();
    }
    return mask;
}

// Going from a = 7 to b = 3, a child with filters 5 gets the step 5 to 1 and is set to 1. A child
// with filters 3 gets 3 to 3, so it and its subtree are skipped. A child only loses bits this way
// and never gains one.
void DefaultLogService::LoggerTreeNode::PropagateSeverityFilters(std::uint32_t a, std::uint32_t b)
{
    struct Step {
        LoggerTreeNode* node;
        std::uint32_t a;
        std::uint32_t b;
    };
    std::vector<Step> pending{{this, a, b}};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        if (step.a == step.b) {
            continue;
        }
        step.node->SetSeverityFilters(step.b);
        for (auto& child : step.node->m_children) {
            const std::uint32_t mask = child.second.GetSeverityFilters();
            pending.push_back({&child.second, mask & step.a, mask & step.b});
        }
    }
}

void DefaultLogService::LoggerTreeNode::ApplyEffectiveSeverityFilters()
{
    std::vector<std::pair<LoggerTreeNode*, std::uint32_t>> pending{{this, GetInheritedSeverityFilters()}};
    while (!pending.empty()) {
        LoggerTreeNode* node = pending.back().first;
        // The mask already includes the ancestors, so each node needs one AND instead of a walk up
        // to the root.
        const std::uint32_t mask = node->GetSeverityFilters() & pending.back().second;
        pending.pop_back();
        for (IQorLogger* logger : node->m_loggers) {
            logger->SetSeverityFilters(mask);
        }
        for (auto& child : node->m_children) {
            pending.emplace_back(&child.second, mask);
        }
    }
}

void DefaultLogService::LoggerTreeNode::TransferLoggers(IQorLogService& service)
{
    ForEachInSubtree([&service](LoggerTreeNode& node, const std::string& path) {
        // A path the service already has keeps the filters set there.
        if (!service.Exists(path)) {
            service.SetSeverityFilters(path, node.GetSeverityFilters());
        }
        // Refused loggers are collected first, because erasing from the set inside the loop would
        // invalidate its iterator.
        std::vector<IQorLogger*> refused;
        for (IQorLogger* pLogger : node.m_loggers) {
            try {
                QOR_ASSERT(pLogger->GetPath() == path);
                service.RegisterLogger(pLogger);
            } catch (...) {
                Qor::Platform::RethrowIfCancellation();
                refused.push_back(pLogger);
            }
        }
        for (IQorLogger* logger : refused) {
            node.m_loggers.erase(logger);
        }
    });
}
