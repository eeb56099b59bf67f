// AlertManager.h - alert listeners, the alert notifications, error handlers, alert records and the
// process-wide alert manager that every raised error and warning goes through.
#pragma once

#include "Infrastructure/QorCore/DumpPolicy.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Notification.h"
#include "Infrastructure/QorCore/Warning.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <exception>
#include <list>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Qor {
namespace Core {

template <class T> class Global;

// A notification listener told of raised and handled errors, raised warnings and uncaught fatal
// errors, filtered by a severity mask and by data filters. Its operations run on the thread that
// raised the alert, without any lock of the manager held. The mask and the filters are read
// without a lock: set them before the listener is registered.
class QORCORE_API AlertListener : public NotificationListener {
public:
    // Accepted texts per data key.
    typedef std::unordered_map<std::string, std::unordered_set<std::string>> DataFilters;

    // Mask 7 (every severity), no data filters.
    AlertListener();
    ~AlertListener() override;

    // False when the alert's severity has no bit in the mask, or when the alert's value for a key
    // with a non-empty filter (the empty text when missing) is not among the accepted texts.
    virtual bool IsInterestedIn(AlertInfo& alert) const;
    // The event operations; each does nothing unless overridden.
    virtual void ErrorRaised(Error& error);
    virtual void ErrorHandled(Error& error);
    virtual void UncaughtFatalError(Error& error, const std::string& fatalErrorDirectory);
    virtual void WarningRaised(Warning& warning);

    // Replaces the mask, a bit set of AlertInfo::ESeverity values.
    void SetSeverityMask(std::uint32_t mask) { m_severityMask = mask; }
    std::uint32_t GetSeverityMask() const { return m_severityMask; }
    // Adds `value` to the accepted texts of `key`, creating the filter when missing.
    void AddDataFilter(const std::string& key, const std::string& value);
    // Drops the filter of `key` with all its texts.
    void RemoveDataFilter(const std::string& key);

private:
    std::uint32_t m_severityMask;
    DataFilters m_dataFilters;
};

// An alert notification: carries a pointer to its alert, which must outlive it.
class QORCORE_API AlertNotification : public Notification {
public:
    virtual AlertInfo& GetAlert() const = 0;
};

} // namespace Core
} // namespace Qor

// Told to interested alert listeners when an error is raised.
class QORCORE_API ErrorRaised : public Qor::Core::AlertNotification {
public:
    explicit ErrorRaised(Qor::Core::Error& error) : m_error(&error) {}
    void Notify(Qor::Core::NotificationListener& listener) override;
    Qor::Core::AlertInfo& GetAlert() const override;

private:
    Qor::Core::Error* m_error;
};

// Told to interested alert listeners when the object holding a raised error's mark is destroyed.
class QORCORE_API ErrorHandled : public Qor::Core::AlertNotification {
public:
    explicit ErrorHandled(Qor::Core::Error& error) : m_error(&error) {}
    void Notify(Qor::Core::NotificationListener& listener) override;
    Qor::Core::AlertInfo& GetAlert() const override;

private:
    Qor::Core::Error* m_error;
};

// Told to interested alert listeners when a warning is raised and not silenced.
class QORCORE_API WarningRaised : public Qor::Core::AlertNotification {
public:
    explicit WarningRaised(Qor::Core::Warning& warning) : m_warning(&warning) {}
    void Notify(Qor::Core::NotificationListener& listener) override;
    Qor::Core::AlertInfo& GetAlert() const override;

private:
    Qor::Core::Warning* m_warning;
};

// Told to every alert listener, without its filters, after a fatal-error report.
class QORCORE_API UncaughtFatalErrorNotification : public Qor::Core::AlertNotification {
public:
    UncaughtFatalErrorNotification(Qor::Core::Error& error, const std::string& fatalErrorDirectory)
        : m_error(&error), m_directory(fatalErrorDirectory)
    {
    }
    void Notify(Qor::Core::NotificationListener& listener) override;
    Qor::Core::AlertInfo& GetAlert() const override;

private:
    Qor::Core::Error* m_error;
    std::string m_directory;
};

namespace Qor {
namespace Core {

class AlertManager;
struct FatalErrorAccess;

// An object that may take an error raised for handling in place. The manager calls Handle with
// this handler's mutex held, inside its own errors mutex; HandledByPrior and HandledByLatter run
// under the errors mutex only. So a handler must not wait for another thread that raises errors
// in place or changes handlers.
class QORCORE_API ErrorHandler {
public:
    ErrorHandler();
    ErrorHandler(const ErrorHandler&) = delete;
    ErrorHandler& operator=(const ErrorHandler&) = delete;
    virtual ~ErrorHandler();

    // True when the handler took the error.
    virtual bool Handle(Error& error) = 0;
    // A handler registered before this one for the same type took the error.
    virtual void HandledByPrior(Error& error);
    // This handler declined and a later one took the error.
    virtual void HandledByLatter(Error& error);

private:
    friend class AlertManager;
    Mutex m_mutex;
};

// The count of one alert class: its readable class name ("class BasicWarning"), its category and
// how often it reached the manager (saturating at 0xFFFFFFFF).
class QORCORE_API AlertRecord {
public:
    AlertRecord(const std::string& className = "[Unknown]", const std::string& category = "Unknown");
    // Class and category from the alert's dynamic type; count 0.
    explicit AlertRecord(const AlertInfo& alert);
    AlertRecord(const AlertRecord& other) = default;
    AlertRecord& operator=(const AlertRecord& other) = default;
    virtual ~AlertRecord();

    const std::string& GetClass() const { return m_className; }
    const std::string& GetCategory() const { return m_category; }
    std::uint32_t GetRaisedCount() const { return m_raisedCount; }
    // The maximum that means no limit: 0xFFFFFFFF.
    static std::uint32_t GetInfiniteWarnings() { return 0xFFFFFFFFu; }

protected:
    friend class AlertManager;
    void TakeIdentity(const AlertInfo& alert);
    void CountRaise();

private:
    std::string m_className;
    std::string m_category;
    std::uint32_t m_raisedCount;
};

// The record of an error class with its severity text and its handlers in order of registration.
class QORCORE_API ErrorRecord : public AlertRecord {
public:
    typedef std::list<boost::shared_ptr<ErrorHandler>> Handlers;

    ErrorRecord();
    explicit ErrorRecord(const Error& error);
    ErrorRecord(const ErrorRecord& other) = default;
    ErrorRecord& operator=(const ErrorRecord& other) = default;
    ~ErrorRecord() override;

    const std::string& GetSeverity() const { return m_severity; }

private:
    friend class AlertManager;
    void TakeIdentity(const Error& error);

    std::string m_severity;
    Handlers m_handlers;
};

// The record of a warning class with its limit of broadcasts, the broadcasts made since the last
// reset and the raises silenced by the limit.
class QORCORE_API WarningRecord : public AlertRecord {
public:
    WarningRecord();
    // Silenced 0, no limit, warning count 0.
    explicit WarningRecord(const Warning& warning);
    WarningRecord(const WarningRecord& other) = default;
    WarningRecord& operator=(const WarningRecord& other) = default;
    ~WarningRecord() override;

    std::uint32_t GetMaxWarnings() const { return m_maxWarnings; }
    void SetMaxWarnings(std::uint32_t maxWarnings) { m_maxWarnings = maxWarnings; }
    std::uint32_t GetSilencedCount() const { return m_silencedCount; }
    std::uint32_t GetWarningCount() const { return m_warningCount; }
    void ResetWarningCount() { m_warningCount = 0; }

protected:
    friend class AlertManager;
    // Below the limit: counts one broadcast and answers true; else counts one silenced raise.
    bool ShouldWarningBeRaised();

private:
    std::uint32_t m_silencedCount;
    std::uint32_t m_maxWarnings;
    std::uint32_t m_warningCount;
};

// Higher raised count first, equal counts by class name.
struct QORCORE_API SSortErrors {
    bool operator()(const ErrorRecord& left, const ErrorRecord& right) const;
};
struct QORCORE_API SSortWarnings {
    bool operator()(const WarningRecord& left, const WarningRecord& right) const;
};

// The last error raised on each thread (the global "CurrentErrors"), kept as unraised copies.
class QORCORE_API CurrentErrors {
public:
    CurrentErrors();
    ~CurrentErrors();
    CurrentErrors(const CurrentErrors&) = delete;
    CurrentErrors& operator=(const CurrentErrors&) = delete;

    // The registered object, or null.
    static CurrentErrors* Instance();

    // Keeps an unraised copy of `error` as the calling thread's current error; nothing while the
    // library unloads.
    void Set(const Error& error);
    // Copies (unraised) into `out` the calling thread's current error, else the first one the map
    // yields; false, `out` unchanged, when there is none or the library unloads.
    bool Get(Error& out) const;

private:
    std::unordered_map<std::uint32_t, Error> m_errors;
    mutable Mutex m_mutex;
};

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

    // Null before the registry of globals is built and after it was emptied.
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
    void SetMaxWarnings(const std::string& typeName, std::uint32_t maxWarnings, bool createRecord);
    // Sets the record's broadcast count back to 0; the silenced count stays.
    void ResetWarningCount(const std::string& typeName);
    template <class T> void SetMaxWarnings(std::uint32_t maxWarnings, bool createRecord)
    {
        SetMaxWarnings(RawTypeName(typeid(T)), maxWarnings, createRecord);
    }
    template <class T> void ResetWarningCount() { ResetWarningCount(RawTypeName(typeid(T))); }

    // Replace `out` with copies of the records raised at least once; return their number.
    int GetRaisedErrorRecords(ErrorRecords& out);
    int GetRaisedWarningRecords(WarningRecords& out);

    EDumpPolicy GetDumpPolicy() const { return m_dumpPolicy; }
    void SetDumpPolicy(EDumpPolicy policy) { m_dumpPolicy = policy; }

    std::string GetFatalErrorBasePath() const { return m_fatalErrorBasePath; }
    // Accepts a valid directory text and stores it ending in its own separator (a backslash for a
    // Windows-form text, "/" otherwise). A text in Windows form (drive, UNC or backslashes) is
    // checked with the Windows rules, one starting with "/" with the host's. An invalid text
    // raises InvalidFatalErrorPath, keeps the old path and gives false.
    bool SetFatalErrorBasePath(const std::string& path);

    static int GetMaxFatalErrorReports();
    static void SetMaxFatalErrorReports(int maxReports);

    // Stores or replaces an item written into every fatal-error report.
    void AddFatalErrorInfo(const std::string& key, const std::string& value);
    FatalErrorInfo GetFatalErrorInfo() const { return m_fatalErrorInfo; }

    // Records the error as the thread's current error and counts it.
    void ErrorRaised(Error& error) override;
    // Counts the warning.
    void WarningRaised(Warning& warning) override;

protected:
    // Tells the listeners; never throws. A listener failure becomes a warning; nested broadcasts on
    // one thread stop at the error recursion depth, where the alert goes to standard error.
    void Broadcast(Notification& notification);
    // Offers the error to the handlers of its types, most derived first; true when one took it.
    bool UseErrorHandler(Error& error);
    // Whether a warning of the type may be broadcast; counts the broadcast or the silenced raise.
    bool ShouldDoWarningBroadcast(const std::string& typeName);
    // Writes the next fatal-error report of `error` into the process's fatal-error directory and
    // tells every alert listener, without its filters. Marks the error fatal first.
    void OnFatalError(Error& error);

private:
    friend class Global<AlertManager>;
    friend struct FatalErrorAccess;
    friend class Error;
    friend class Warning;

    // Adds "CurrentErrors", installs the terminate handler, listens to itself and takes the process
    // directory as the fatal-error base path.
    AlertManager();
    void BroadcastGuarded(Notification& notification);
    void SetInitialBasePath();

    static int sm_iMaxFatalErrorReports;

    NotificationSupport m_listeners;
    std::unordered_map<std::string, WarningRecord> m_warningRecords;
    std::unordered_map<std::string, ErrorRecord> m_errorRecords;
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
