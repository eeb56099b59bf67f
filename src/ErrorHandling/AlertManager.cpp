// AlertManager.cpp - finding the alert manager, its listeners, its guarded broadcast and its counts.
#include "Infrastructure/QorCore/AlertManager.h"

#include "ErrorHandling/AlertOutput.h"
#include "Infrastructure/QorCore/AlertWarnings.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Platform/ServiceSlot.h"
#include "Threads/UnboundedWait.h"

#include <iostream>

namespace Qor {
namespace Core {

namespace {

using AlertManagerCall = Platform::ServiceSlot<AlertManager>::Call;

// Nested alert broadcasts of the calling thread; trivially destructible.
thread_local std::uint32_t t_broadcastDepth = 0;

// Counts one running broadcast for as long as it lives. The destructor lowers the count on every
// way out of Broadcast, exceptions included; copying is barred because a copy would lower it
// twice.
class BroadcastDepth {
public:
    BroadcastDepth() { ++t_broadcastDepth; }
    ~BroadcastDepth() { --t_broadcastDepth; }
    BroadcastDepth(const BroadcastDepth&) = delete;
    BroadcastDepth& operator=(const BroadcastDepth&) = delete;
};

const char* const kListenerFailure = "Error in alert listener during alert notification";

} // namespace

// Static, so this limit can be read and set without a manager instance.
int AlertManager::sm_iMaxFatalErrorReports = 1;

AlertManager* AlertManager::Instance() { return Platform::ServiceSlot<AlertManager>::Get(); }

void AlertManager::AddAlertListener(AlertListener& listener)
{
    const AlertManagerCall call(this);
    if (!call) {
        return;
    }
    m_listeners.AddListener(listener);
}

void AlertManager::RemoveAlertListener(AlertListener& listener)
{
    const AlertManagerCall call(this);
    if (!call) {
        return;
    }
    m_listeners.RemoveListener(listener);
}

// Sends a notification to the listeners and keeps their failures away from the code that raised
// the alert. A listener's exception is first turned into a warning by BroadcastGuarded; raising
// that warning can lead back here on the same thread, one level deeper. What still escapes is
// written to standard error, and thread cancellation alone passes through.
void AlertManager::Broadcast(Notification& notification)
{
    const AlertManagerCall call(this);
    if (!call) {
        return;
    }
    // The test comes before the depth is raised. Were the limit 3, broadcasts entered at depths 0,
    // 1 and 2 would run and one entered at depth 3 would just be written out. Each thread has its
    // own count, so busy threads do not use up each other's limit.
    if (t_broadcastDepth >= g_iMAX_ERROR_RECURSION_DEPTH) {
        // A listener keeps failing on its own failure reports: stop the chain here.
        if (const AlertNotification* alert = dynamic_cast<const AlertNotification*>(&notification)) {
            WriteAlertToStandardError(alert->GetAlert(), kListenerFailure);
        }
        return;
    }
    const BroadcastDepth depth;
    try {
        BroadcastGuarded(notification);
    } catch (const Error& error) {
        WriteAlertDocumentToStandardError(error, kListenerFailure);
    } catch (...) {
        // A cancelled thread unwinds through catch (...) as well, and that unwinding must not be
        // swallowed, so this call has to come before any other handling.
        Platform::RethrowIfCancellation();
        std::cerr << "Unkown error in alert listener during alert notification" << std::endl;
    }
}

void AlertManager::BroadcastGuarded(Notification& notification)
{
    // Carries the message out of the catch blocks, so that the warning is raised after the
    // listener's exception has been dealt with and not while it is still being handled.
    std::string failure;
    try {
        m_listeners.Broadcast(notification);
        return;
    } catch (const Error& error) {
        failure = error.GetData(AlertInfo::sMESSAGE);
    } catch (...) {
        Platform::RethrowIfCancellation();
        failure = "Unknown error in alert listener during alert notification";
    }
    ErrorDuringAlertNotification(failure).RaiseWarning(QOR_CODE_CONTEXT(), "QorCore.AlertManager.AlertBroadcast");
}

// Called for the manager as one of its own listeners. It keeps the error as the thread's current
// one, then counts it in the record of its dynamic class.
void AlertManager::ErrorRaised(Error& error)
{
    const AlertManagerCall call(this);
    if (!call) {
        return;
    }
    if (m_currentErrors != nullptr) {
        m_currentErrors->Set(error);
    }
    Lock lock(m_errorsMutex, UnboundedWait());
    const auto inserted = m_errorRecords.try_emplace(RawTypeName(typeid(error)));
    ErrorRecord& record = inserted.first->second;
    // A count of zero, not a fresh insertion, marks a record without identity: AddErrorHandler may
    // have made the record before any such error was raised.
    if (record.GetRaisedCount() == 0) {
        record.TakeIdentity(error);
    }
    record.CountRaise();
}

void AlertManager::WarningRaised(Warning& warning)
{
    const AlertManagerCall call(this);
    if (!call) {
        return;
    }
    Lock lock(m_warningsMutex, UnboundedWait());
    const auto inserted = m_warningRecords.try_emplace(RawTypeName(typeid(warning)));
    WarningRecord& record = inserted.first->second;
    // As with errors, the record may already exist with a zero count, made by SetMaxWarnings to
    // hold a limit.
    if (record.GetRaisedCount() == 0) {
        record.AlertRecord::TakeIdentity(warning);
    }
    record.CountRaise();
}

int AlertManager::GetRaisedErrorRecords(ErrorRecords& out)
{
    // Cleared before the slot is asked, so a refused call leaves an empty set that agrees with the
    // returned 0.
    out.clear();
    const AlertManagerCall call(this);
    if (!call) {
        return 0;
    }
    Lock lock(m_errorsMutex, UnboundedWait());
    for (const auto& entry : m_errorRecords) {
        // Records made just to hold handlers have never been raised and have no class name yet, so
        // they are left out.
        if (entry.second.GetRaisedCount() != 0) {
            out.insert(entry.second);
        }
    }
    return static_cast<int>(out.size());
}

int AlertManager::GetRaisedWarningRecords(WarningRecords& out)
{
    out.clear();
    const AlertManagerCall call(this);
    if (!call) {
        return 0;
    }
    Lock lock(m_warningsMutex, UnboundedWait());
    for (const auto& entry : m_warningRecords) {
        if (entry.second.GetRaisedCount() != 0) {
            out.insert(entry.second);
        }
    }
    return static_cast<int>(out.size());
}

} // namespace Core
} // namespace Qor
