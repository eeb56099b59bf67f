// AlertListener.h - alert listeners and the four alert notifications that call them.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Notification.h"
#include "Infrastructure/QorCore/Warning.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Qor {
namespace Core {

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

