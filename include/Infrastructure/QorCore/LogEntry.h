// LogEntry.h - the log severities and the one record that every log message becomes.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Time.h"

#include <memory>
#include <string>

// Severities of log messages; a lower number is more severe. Bit n of a logger's filter mask
// lets severity n through.
enum QorLogSeverityEnum : int {
    QorLogAlarm = 1,
    QorLogError = 2,
    QorLogWarning = 3,
    QorLogDebug = 4,
    QorLogInformational = 5,
    QorLogVerbose = 6
};

// A message text built when its entry is delivered rather than when it is written: it holds its
// own copies of what the text needs, so it may be built on any thread.
class QORCORE_API QorDeferredLogText {
public:
    virtual ~QorDeferredLogText() = default;
    virtual std::string Build() const = 0;
};

// One log entry, stamped by the log manager; it owns its strings and copies member by member.
struct QORCORE_API QorLogEntry {
    Qor::Core::Time TimeStamp;                      // when the entry was built (now by default)
    QorLogSeverityEnum Severity = QorLogInformational;
    std::string Message;                            // plain text, or an XML fragment when Format is "xml"
    std::string LogName;                            // the logger path or the alert's log name
    std::string Format = "plain";                   // "plain" or "xml"
    // Set only while the entry waits in the log manager's queue: the manager builds Message from it
    // and drops it before any service or handler sees the entry.
    std::shared_ptr<const QorDeferredLogText> DeferredMessage;
};
