// LogManagerAlerts.cpp - the log manager as an alert listener: alerts become log entries.
#include "Infrastructure/QorCore/LogManager.h"

#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/XMLWriter.h"

#include <sstream>

namespace Qor {
namespace Core {

namespace {

std::string AlertXML(const AlertInfo& alert, const std::string& circumstance)
{
    std::ostringstream text;
    XMLWriter writer;
    alert.ToXML(writer, text, circumstance);
    return text.str();
}

} // namespace

void LogManager::ErrorRaised(Error& error) { LogError(error, "Error Raised", true); }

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
    const QorLogSeverityEnum severity = error.GetSeverity() == AlertInfo::eCRITICAL ? QorLogAlarm : QorLogError;
    FormatOnce message(asXML ? AlertXML(error, title) : title + ": " + error.what());
    WriteLog(severity, message, error.GetData(AlertInfo::sLOG_NAME), asXML ? "xml" : "plain");
}

} // namespace Core
} // namespace Qor
