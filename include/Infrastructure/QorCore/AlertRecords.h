// AlertRecords.h - error handlers and the per-class records of errors and warnings.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/Warning.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <list>
#include <string>

namespace Qor {
namespace Core {

class AlertManager;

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

} // namespace Core
} // namespace Qor
