// AlertListener.cpp - alert listeners with their severity and data filters, and the four alert
// notifications that call them.
#include "Infrastructure/QorCore/AlertListener.h"

namespace Qor {
namespace Core {

// Alert notifications reach listeners through a filter kept in the listener itself. Each Notify
// below gets a plain NotificationListener, finds out whether it is an AlertListener, and calls the
// matching callback with the alert it carries. For raised errors, handled errors and warnings the
// listener's severity mask and data filters decide first; an uncaught fatal error skips that test.
// The callbacks are empty here, so a derived listener overrides just those it needs.
AlertListener::AlertListener() : m_severityMask(AlertInfo::eWARNING | AlertInfo::eERROR | AlertInfo::eCRITICAL) {}

AlertListener::~AlertListener() = default;

bool AlertListener::IsInterestedIn(AlertInfo& alert) const
{
    // Severities are single bits, so one AND tests the alert against all the accepted ones.
    if ((static_cast<std::uint32_t>(alert.GetSeverity()) & m_severityMask) == 0) {
        return false;
    }
    for (const auto& filter : m_dataFilters) {
        // Values under one key are alternatives, while separate keys must all match. With key K
        // holding {a, b} and key L holding {c}, an alert with K=b and L=c passes, and one with K=b
        // and L=d does not.
        if (!filter.second.empty() && filter.second.count(alert.GetData(filter.first)) == 0) {
            return false;
        }
    }
    return true;
}

void AlertListener::ErrorRaised(Error&) {}

void AlertListener::ErrorHandled(Error&) {}

void AlertListener::UncaughtFatalError(Error&, const std::string&) {}

void AlertListener::WarningRaised(Warning&) {}

void AlertListener::AddDataFilter(const std::string& key, const std::string& value) { m_dataFilters[key].insert(value); }

void AlertListener::RemoveDataFilter(const std::string& key) { m_dataFilters.erase(key); }

namespace {

// The listener as an alert listener interested in `alert`, or null.
AlertListener* InterestedListener(NotificationListener& listener, AlertInfo& alert)
{
    // The cast gives null for listeners of other kinds, which are passed over without an error.
    AlertListener* alertListener = dynamic_cast<AlertListener*>(&listener);
    return alertListener != nullptr && alertListener->IsInterestedIn(alert) ? alertListener : nullptr;
}

} // namespace

} // namespace Core
} // namespace Qor

using Qor::Core::AlertInfo;
using Qor::Core::AlertListener;
using Qor::Core::NotificationListener;

void ErrorRaised::Notify(NotificationListener& listener)
{
    if (AlertListener* alertListener = Qor::Core::InterestedListener(listener, *m_error)) {
        alertListener->ErrorRaised(*m_error);
    }
}

AlertInfo& ErrorRaised::GetAlert() const { return *m_error; }

void ErrorHandled::Notify(NotificationListener& listener)
{
    if (AlertListener* alertListener = Qor::Core::InterestedListener(listener, *m_error)) {
        alertListener->ErrorHandled(*m_error);
    }
}

AlertInfo& ErrorHandled::GetAlert() const { return *m_error; }

void WarningRaised::Notify(NotificationListener& listener)
{
    if (AlertListener* alertListener = Qor::Core::InterestedListener(listener, *m_warning)) {
        alertListener->WarningRaised(*m_warning);
    }
}

AlertInfo& WarningRaised::GetAlert() const { return *m_warning; }

void UncaughtFatalErrorNotification::Notify(NotificationListener& listener)
{
    if (AlertListener* alertListener = dynamic_cast<AlertListener*>(&listener)) {
        alertListener->UncaughtFatalError(*m_error, m_directory);
    }
}

AlertInfo& UncaughtFatalErrorNotification::GetAlert() const { return *m_error; }
