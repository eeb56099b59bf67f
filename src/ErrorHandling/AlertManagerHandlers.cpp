// AlertManagerHandlers.cpp - error handlers for handling in place, and the limits of warnings.
#include "Infrastructure/QorCore/AlertManager.h"

#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/StringTools.h"
#include "Platform/ServiceSlot.h"
#include "Threads/UnboundedWait.h"

#include <algorithm>
#include <vector>

namespace Qor {
namespace Core {

namespace {

using AlertManagerCall = Platform::ServiceSlot<AlertManager>::Call;

} // namespace

// Registers a handler under a class name, whether or not such an error has been raised. Null
// handlers are ignored, and one already in the list is not added again, so it is asked once per
// list.
void AlertManager::AddErrorHandler(const std::string& typeName, boost::shared_ptr<ErrorHandler> handler)
{
    const AlertManagerCall call(this);
    if (!call || !handler) {
        return;
    }
    Lock lock(m_errorsMutex, UnboundedWait());
    ErrorRecord::Handlers& handlers = m_errorRecords[typeName].m_handlers;
    if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) {
        handlers.push_back(handler);
    }
}

void AlertManager::RemoveErrorHandler(const std::string& typeName, boost::shared_ptr<ErrorHandler> handler)
{
    const AlertManagerCall call(this);
    if (!call) {
        return;
    }
    Lock lock(m_errorsMutex, UnboundedWait());
    // Indexing makes an empty record when the name is unknown. It stays out of
    // GetRaisedErrorRecords, since its raise count is zero.
    m_errorRecords[typeName].m_handlers.remove(handler);
}

// Offers the error to the handlers registered for the names in its inheritance text until one
// takes it, and returns whether one did. Names without a record are skipped.
bool AlertManager::UseErrorHandler(Error& error)
{
    const AlertManagerCall call(this);
    if (!call) {
        return false;
    }
    std::vector<std::string> typeNames;
    StringTools::Split(error.GetData(Error::sINHERITANCE), "=>", typeNames);
    // Handlers run over copies of the lists and are kept alive by them, so a handler may add or
    // remove handlers, itself included, while it is asked.
    std::vector<boost::shared_ptr<ErrorHandler>> declined;
    bool taken = false;
    Lock lock(m_errorsMutex, UnboundedWait());
    // Names are tried from last to first: for "A=>B=>C" the handlers of C are asked, then those of
    // B, then those of A. Once one has taken the error, the lists of the remaining names are not
    // visited.
    for (auto name = typeNames.rbegin(); name != typeNames.rend() && !taken; ++name) {
        const auto record = m_errorRecords.find(*name);
        if (record == m_errorRecords.end()) {
            continue;
        }
        const ErrorRecord::Handlers handlers = record->second.m_handlers;
        for (const boost::shared_ptr<ErrorHandler>& handler : handlers) {
            // The rest of the list in which the error was taken is told so rather than asked. With
            // handlers h1, h2 and h3, where h2 takes it, h1 and h2 get Handle, h3 gets
            // HandledByPrior, and h1 gets HandledByLatter at the end.
            if (taken) {
                handler->HandledByPrior(error);
                continue;
            }
            // The handler's own mutex is held while it is asked, on top of the errors mutex that
            // is held for the whole search.
            Lock handlerLock(handler->m_mutex, UnboundedWait());
            taken = handler->Handle(error);
            if (!taken) {
                declined.push_back(handler);
            }
        }
    }
    // Handlers that declined hear of the outcome only if a later one took the error; if none did,
    // they get no further call.
    if (taken) {
        for (const boost::shared_ptr<ErrorHandler>& handler : declined) {
            handler->HandledByLatter(error);
        }
    }
    return taken;
}

void AlertManager::SetMaxWarnings(const std::string& typeName, std::uint32_t maxWarnings, bool createRecord)
{
    const AlertManagerCall call(this);
    if (!call) {
        return;
    }
    Lock lock(m_warningsMutex, UnboundedWait());
    const auto it = m_warningRecords.find(typeName);
    if (it != m_warningRecords.end()) {
        it->second.SetMaxWarnings(maxWarnings);
    } else if (createRecord) {
        // Lets a limit be set before the first warning of the class. Without createRecord an
        // unknown name is ignored.
        m_warningRecords[typeName].SetMaxWarnings(maxWarnings);
    }
}

void AlertManager::ResetWarningCount(const std::string& typeName)
{
    const AlertManagerCall call(this);
    if (!call) {
        return;
    }
    Lock lock(m_warningsMutex, UnboundedWait());
    const auto it = m_warningRecords.find(typeName);
    if (it != m_warningRecords.end()) {
        it->second.ResetWarningCount();
    }
}

// Asking is not a plain query: for a class with a record it uses up one of the allowed warnings or
// counts a silenced one, so it must be called once per warning.
bool AlertManager::ShouldDoWarningBroadcast(const std::string& typeName)
{
    const AlertManagerCall call(this);
    if (!call) {
        return false;
    }
    Lock lock(m_warningsMutex, UnboundedWait());
    const auto it = m_warningRecords.find(typeName);
    // A class without a record has no limit. Its record is made when the broadcast reaches
    // WarningRaised.
    return it == m_warningRecords.end() || it->second.ShouldWarningBeRaised();
}

} // namespace Core
} // namespace Qor
