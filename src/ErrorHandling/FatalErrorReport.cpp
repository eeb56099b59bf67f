// FatalErrorReport.cpp - the fatal-error report file and the alert manager's OnFatalError.
#include "ErrorHandling/FatalError.h"

#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/AlertWarnings.h"
#include "Infrastructure/QorCore/Cancellation.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/XMLWriter.h"
#include "Platform/HostPath.h"
#include "Platform/PrivateFiles.h"
#include "Platform/ServiceSlot.h"
#include "Platform/UpwardCalls.h"

#include <atomic>
#include <optional>
#include <sstream>

namespace Qor {
namespace Core {

namespace {

// Reports begun by this process.
std::atomic<std::uint32_t> g_reportCount{0};

std::string ReportDocument(const Error& error, const AlertManager::FatalErrorInfo& info)
{
    std::ostringstream text;
    XMLWriter writer;
    text << writer.StartDocA("1.0", "UTF-8", false, true);
    for (const auto& item : info) {
        text << writer.Tag(item.first, item.second);
    }
    error.ToXML(writer, text, "Fatal unhandled error");
    text << writer.EndDoc();
    return text.str();
}

// Creates the report named by the count before this report, or the next free number when another
// report already has that name: a report is never overwritten.
Platform::NewFile::EResult CreateReport(const std::string& directory, Platform::NewFile& file, std::string& name)
{
    Platform::NewFile::EResult result = Platform::NewFile::eEXISTS;
    for (std::uint32_t number = g_reportCount.fetch_add(1) + 1; result == Platform::NewFile::eEXISTS; ++number) {
        name = FatalErrorReportName(directory, number);
        const std::optional<std::string> host = Platform::ToHostPath(name, Platform::EPathSyntax::eNT);
        result = host ? file.Create(*host, 0600) : Platform::NewFile::eFAILED;
    }
    return result;
}

std::string CurrentDirectory()
{
    PathName current(".\\", PathName::NT);
    current.ForceAbsolute();
    current.ForceAsDir();
    return current;
}

} // namespace

// The library's way to the manager's protected report.
struct FatalErrorAccess {
    static void OnFatalError(AlertManager& manager, Error& error) { manager.OnFatalError(error); }
};

std::string FatalErrorReportName(const std::string& directory, std::uint32_t number)
{
    return directory + "ErrorInfo" + (number > 1 ? std::to_string(number) : std::string()) + ".xml";
}

void ReportFatalError(Error& error)
{
    if (AlertManager* manager = AlertManager::Instance()) {
        FatalErrorAccess::OnFatalError(*manager, error);
    }
}

void AlertManager::OnFatalError(Error& error)
{
    const Platform::ServiceSlot<AlertManager>::Call call(this);
    error.SetFatal();
    if (!call) {
        return;
    }
    try {
        Platform::CallProvider(&Platform::LogSink::StopBuffering);
        if (!CreateFatalErrorPath(m_fatalErrorDirectory)) {
            m_fatalErrorDirectory = CurrentDirectory();
            FallbackFatalErrorPath(m_fatalErrorDirectory)
                .RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.AlertManager.OnFatalError");
        }
        Platform::NewFile file;
        std::string name;
        if (CreateReport(m_fatalErrorDirectory, file, name) == Platform::NewFile::eCREATED) {
            file.Write(ReportDocument(error, m_fatalErrorInfo));
            file.Close();
        } else {
            OpenXMLErrorReportFailed(name).RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.AlertInfo.OnFatalError");
        }
    } catch (...) {
        Platform::RethrowIfCancellation();
        // The report is lost; the listeners are told all the same.
    }
    UncaughtFatalErrorNotification notification(error, m_fatalErrorDirectory);
    Broadcast(notification);
}

} // namespace Core
} // namespace Qor
