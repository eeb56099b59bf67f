// LogManagerAlerts.cpp - the log manager as an alert listener: alerts become log entries.
#include "Infrastructure/QorCore/LogManager.h"

#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/XMLWriter.h"

#include <sstream>

namespace Qor {
namespace Core {

namespace {

template <class Alert> std::string XMLText(const Alert& alert)
{
    std::ostringstream text;
    XMLWriter writer;
    alert.ToXML(writer, text);
    return text.str();
}

std::string AlertXML(const AlertInfo& alert, const std::string& circumstance)
{
    std::ostringstream text;
    XMLWriter writer;
    alert.ToXML(writer, text, circumstance);
    return text.str();
}

// An alert's XML built by the writer thread from a snapshot taken at the raise, so that the
// raising thread pays for one copy instead of the text, and later changes of the alert by a catch
// block or a handler do not reach it.
class DeferredAlertXML final : public QorDeferredLogText {
public:
    explicit DeferredAlertXML(AlertInfo::Snapshot snapshot) : m_snapshot(std::move(snapshot)) {}
    std::string Build() const override { return XMLText(m_snapshot); }

private:
    const AlertInfo::Snapshot m_snapshot;
};

// The log severity of an error: an alarm for a critical one.
QorLogSeverityEnum SeverityOf(const Error& error)
{
    return error.GetSeverity() == AlertInfo::eCRITICAL ? QorLogAlarm : QorLogError;
}

} // namespace

// Only a queued entry waits for the writer thread; without buffering the text is built here.
void LogManager::ErrorRaised(Error& error)
{
    if (!GetBufferingMode()) {
        LogError(error, "Error Raised", true);
        return;
    }
    FormatOnce message{std::string()};
    WriteLog(SeverityOf(error), message, error.GetData(AlertInfo::sLOG_NAME), "xml",
             std::make_shared<const DeferredAlertXML>(error.TakeSnapshot("Error Raised")));
}

void LogManager::ErrorHandled(Error& error) { LogError(error, "Error Handled", false); }

void LogManager::UncaughtFatalError(Error& error, const std::string&) { LogError(error, "Uncaught Fatal Error", true); }

void LogManager::WarningRaised(Warning& warning)
{
    const std::string& logName = warning.GetData(AlertInfo::sLOG_NAME);
    const boost::shared_ptr<Logger> logger = GetLogger(logName);
    if (logger && logger->IsEnabledFor(QorLogWarning)) {
        FormatOnce message(AlertXML(warning, ""));
        WriteLog(QorLogWarning, message, logName, "xml");
    }
}

void LogManager::LogError(Error& error, const std::string& title, bool asXML)
{
    FormatOnce message(asXML ? AlertXML(error, title) : title + ": " + error.what());
    WriteLog(SeverityOf(error), message, error.GetData(AlertInfo::sLOG_NAME), asXML ? "xml" : "plain");
}

} // namespace Core
} // namespace Qor
