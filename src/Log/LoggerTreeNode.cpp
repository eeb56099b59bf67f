// LoggerTreeNode.cpp - one node of the default log service's logger tree.
#include "Log/DefaultLogService.h"

#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/Cancellation.h"

using Qor::Core::Logger;

DefaultLogService::LoggerTreeNode::LoggerTreeNode(const std::string& path, LoggerTreeNode* parent)
    : Logger(path), m_parent(parent)
{
}

DefaultLogService::LoggerTreeNode::~LoggerTreeNode() = default;

void DefaultLogService::LoggerTreeNode::AddLogger(IQorLogger* p_pLogger)
{
    QOR_ASSERT(0 != p_pLogger);
    if (p_pLogger == nullptr) {
        return;
    }
    m_loggers.insert(p_pLogger);
    p_pLogger->SetSeverityFilters(GetEffectiveSeverityFilters());
}

void DefaultLogService::LoggerTreeNode::RemoveLogger(IQorLogger* logger) { m_loggers.erase(logger); }

DefaultLogService::LoggerTreeNode& DefaultLogService::LoggerTreeNode::GetChild(const std::string& component,
                                                                               bool& created)
{
    const std::string path = GetPath().empty() ? component : GetPath() + "." + component;
    const auto result = m_children.try_emplace(component, path, this);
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
    std::uint32_t mask = 65535;
    for (const LoggerTreeNode* node = m_parent; node != nullptr; node = node->m_parent) {
        mask &= node->GetSeverityFilters();
    }
    return mask;
}

void DefaultLogService::LoggerTreeNode::PropagateSeverityFilters(std::uint32_t a, std::uint32_t b)
{
    if (a == b) {
        return;
    }
    SetSeverityFilters(b);
    for (auto& child : m_children) {
        const std::uint32_t mask = child.second.GetSeverityFilters();
        child.second.PropagateSeverityFilters(mask & a, mask & b);
    }
}

void DefaultLogService::LoggerTreeNode::ApplyEffectiveSeverityFilters()
{
    const std::uint32_t mask = GetEffectiveSeverityFilters();
    for (IQorLogger* logger : m_loggers) {
        logger->SetSeverityFilters(mask);
    }
    for (auto& child : m_children) {
        child.second.ApplyEffectiveSeverityFilters();
    }
}

void DefaultLogService::LoggerTreeNode::TransferLoggers(IQorLogService& service)
{
    if (!service.Exists(GetPath())) {
        service.SetSeverityFilters(GetPath(), GetSeverityFilters());
    }
    std::vector<IQorLogger*> refused;
    for (IQorLogger* pLogger : m_loggers) {
        try {
            QOR_ASSERT(pLogger->GetPath() == GetPath());
            service.RegisterLogger(pLogger);
        } catch (...) {
            Qor::Platform::RethrowIfCancellation();
            refused.push_back(pLogger);
        }
    }
    for (IQorLogger* logger : refused) {
        m_loggers.erase(logger);
    }
    for (auto& child : m_children) {
        child.second.TransferLoggers(service);
    }
}
