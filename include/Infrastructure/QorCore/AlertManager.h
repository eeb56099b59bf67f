// AlertManager.h - the process-wide alert manager that every raised error and warning goes through.
// It includes the listeners, the records and the current errors, which its interface names.
#pragma once

#include "Infrastructure/QorCore/AlertListener.h"
#include "Infrastructure/QorCore/AlertRecords.h"
#include "Infrastructure/QorCore/CurrentErrors.h"
#include "Infrastructure/QorCore/DumpPolicy.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/Notification.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <unordered_map>

namespace Qor {
namespace Platform {
template <class T> class ServiceSlot;
} // namespace Platform
namespace Core {

template <class T> class Global;
class AlertServicesProvider;
struct FatalErrorAccess;

// The process-wide global "AlertManager": tells the alert listeners of every alert (newest first:
// client listeners, then the log manager, then the manager itself), counts alerts per class, keeps
// the last error of each thread, lets error handlers take errors raised for handling in place,
// silences warnings beyond their limit and keeps the settings of fatal-error reports.
//
// Type names are the decorated names of RawTypeName(typeid(T)). Locks: the warnings mutex and the
// errors mutex guard the records; handlers are called under the errors mutex, each Handle under
// the handler's own mutex inside it. The fatal-error settings have no lock: set them at start-up.
class QORCORE_API AlertManager : public AlertListener {
public:
    typedef std::set<ErrorRecord, SSortErrors> ErrorRecords;
    typedef std::set<WarningRecord, SSortWarnings> WarningRecords;
    typedef std::unordered_map<std::string, std::string> FatalErrorInfo;

    // Null before the registry of globals is built and from the moment its removal begins. The
    // removal waits (up to 2 s) for the calls already inside; a call made later through a pointer
    // read before it does nothing and gives the empty answer (false, 0, an empty text).
    static AlertManager* Instance();
    // Puts back the terminate handler found at construction.
    ~AlertManager() override;
    AlertManager(const AlertManager&) = delete;
    AlertManager& operator=(const AlertManager&) = delete;

    void AddAlertListener(AlertListener& listener);
    void RemoveAlertListener(AlertListener& listener);

    // Appends the handler to the record of the error type unless it is there; null is ignored.
    void AddErrorHandler(const std::string& typeName, boost::shared_ptr<ErrorHandler> handler);
    // Removes every occurrence of the handler; the record is created when missing.
    void RemoveErrorHandler(const std::string& typeName, boost::shared_ptr<ErrorHandler> handler);
    template <class T> void AddErrorHandler(boost::shared_ptr<ErrorHandler> handler)
    {
        AddErrorHandler(RawTypeName(typeid(T)), handler);
    }
    template <class T> void RemoveErrorHandler(boost::shared_ptr<ErrorHandler> handler)
    {
        RemoveErrorHandler(RawTypeName(typeid(T)), handler);
    }

    // Sets the limit of broadcasts of the warning type (0xFFFFFFFF: none). Without a record, one is
    // created only when `createRecord` is set; otherwise nothing happens.
    void SetMaxWarnings(const std::string& typeName, std::uint32_t maxWarnings, bool createRecord)
        QOR_EXCLUDES(m_warningsMutex);
    // Sets the record's broadcast count back to 0; the silenced count stays.
    void ResetWarningCount(const std::string& typeName) QOR_EXCLUDES(m_warningsMutex);
    template <class T> void SetMaxWarnings(std::uint32_t maxWarnings, bool createRecord)
    {
        SetMaxWarnings(RawTypeName(typeid(T)), maxWarnings, createRecord);
    }
    template <class T> void ResetWarningCount() { ResetWarningCount(RawTypeName(typeid(T))); }

    // Replace `out` with copies of the records raised at least once; return their number.
    int GetRaisedErrorRecords(ErrorRecords& out);
    int GetRaisedWarningRecords(WarningRecords& out) QOR_EXCLUDES(m_warningsMutex);

    EDumpPolicy GetDumpPolicy() const;
    void SetDumpPolicy(EDumpPolicy policy);

    std::string GetFatalErrorBasePath() const;
    // Accepts a valid directory text and stores it ending in its own separator (a backslash for a
    // Windows-form text, "/" otherwise). A text in Windows form (drive, UNC or backslashes) is
    // checked with the Windows rules, one starting with "/" with the host's. An invalid text
    // raises InvalidFatalErrorPath, keeps the old path and gives false.
    bool SetFatalErrorBasePath(const std::string& path);

    static int GetMaxFatalErrorReports();
    static void SetMaxFatalErrorReports(int maxReports);

    // Stores or replaces an item written into every fatal-error report.
    void AddFatalErrorInfo(const std::string& key, const std::string& value);
    FatalErrorInfo GetFatalErrorInfo() const;

    // Records the error as the thread's current error and counts it.
    void ErrorRaised(Error& error) override;
    // Counts the warning.
    void WarningRaised(Warning& warning) override QOR_EXCLUDES(m_warningsMutex);

protected:
    // Tells the listeners; never throws. A listener failure becomes a warning; nested broadcasts on
    // one thread stop at the error recursion depth, where the alert goes to standard error. Never
    // called with the warnings mutex held; with the errors mutex only when an error handler raises.
    void Broadcast(Notification& notification) QOR_EXCLUDES(m_warningsMutex);
    // Offers the error to the handlers of its types, most derived first; true when one took it.
    bool UseErrorHandler(Error& error);
    // Whether a warning of the type may be broadcast; counts the broadcast or the silenced raise.
    bool ShouldDoWarningBroadcast(const std::string& typeName) QOR_EXCLUDES(m_warningsMutex);
    // Writes the next fatal-error report of `error` into the process's fatal-error directory and
    // tells every alert listener, without its filters. Marks the error fatal first.
    void OnFatalError(Error& error) QOR_EXCLUDES(m_warningsMutex);

private:
    friend class Global<AlertManager>;
    friend class Platform::ServiceSlot<AlertManager>;
    friend class AlertServicesProvider;
    friend struct FatalErrorAccess;

    // Adds "CurrentErrors", installs the terminate handler, listens to itself and takes the process
    // directory as the fatal-error base path.
    AlertManager();
    void BroadcastGuarded(Notification& notification) QOR_EXCLUDES(m_warningsMutex);
    void SetInitialBasePath();

    static int sm_iMaxFatalErrorReports;

    NotificationSupport m_listeners;
    std::unordered_map<std::string, WarningRecord> m_warningRecords QOR_GUARDED_BY(m_warningsMutex);
    std::unordered_map<std::string, ErrorRecord> m_errorRecords QOR_GUARDED_BY(m_errorsMutex);
    Mutex m_warningsMutex;
    Mutex m_errorsMutex;
    std::string m_fatalErrorBasePath;
    std::string m_fatalErrorDirectory;
    std::terminate_handler m_previousTerminateHandler;
    EDumpPolicy m_dumpPolicy;
    FatalErrorInfo m_fatalErrorInfo;
    CurrentErrors* m_currentErrors;
};

} // namespace Core
} // namespace Qor
