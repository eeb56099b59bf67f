// AlertManagerFatal.cpp - the alert manager's life with the terminate handler it installs, and the
// settings it keeps for fatal-error reports.
#include "Infrastructure/QorCore/AlertManager.h"

#include "ErrorHandling/TerminateHandler.h"
#include "Infrastructure/QorCore/CurrentErrors.h"
#include "Infrastructure/QorCore/AlertWarnings.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/System.h"
#include "Platform/HostPathRules.h"
#include "Platform/ServiceSlot.h"
#include "System/ProcessPath.h"

#include <cctype>

namespace Qor {
namespace Core {

namespace {

using AlertManagerCall = Platform::ServiceSlot<AlertManager>::Call;

// Tells which separator and rules a path follows. A drive prefix or any backslash makes it
// Windows: "C:/logs" and "logs\a" are, "/var/log" is not.
bool IsWindowsForm(const std::string& path)
{
    // The cast is needed because isalpha is undefined for negative char values, which bytes above
    // 127 can be.
    const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return drive || path.find('\\') != std::string::npos;
}

bool IsValidDirectoryText(const std::string& path)
{
    // Host rules apply to absolute paths with forward slashes alone. Everything else, relative and
    // empty texts included, is judged by the NT rules.
    if (!IsWindowsForm(path) && !path.empty() && path[0] == '/') {
        return Platform::IsValidHostPath(path);
    }
    return PathName(path, PathName::NT).IsValid();
}

// The directory text ending in its own separator.
std::string AsDirectory(const std::string& path)
{
    // The path must not be empty, since back() needs a character. "C:\dumps" gains a backslash,
    // "/var/dumps" gains a slash, and "C:/dumps/" is returned as it is, because a forward slash
    // also ends a Windows path.
    const bool windows = IsWindowsForm(path);
    const char last = path.back();
    if (last == '/' || (windows && last == '\\')) {
        return path;
    }
    return path + (windows ? '\\' : '/');
}

} // namespace

// Installs the terminate handler and keeps the one it replaces for the destructor. The manager
// then joins its own listener list, which is how broadcasts reach its ErrorRaised and
// WarningRaised and get counted.
AlertManager::AlertManager()
    : m_listeners(NotificationSupport::eREVERSE_ORDER),
      m_previousTerminateHandler(nullptr),
      m_dumpPolicy(eDUMP_SMALL),
      m_currentErrors(nullptr)
{
    m_previousTerminateHandler = std::set_terminate(&QorTerminateHandler);
    m_currentErrors = CurrentErrors::Instance();
    m_listeners.AddListener(*this);
    SetInitialBasePath();
}

AlertManager::~AlertManager()
{
    // Puts back the handler that was in force before this manager, so termination no longer leads
    // to one that relies on it.
    std::set_terminate(m_previousTerminateHandler);
    m_listeners.RemoveAllListeners();
}

EDumpPolicy AlertManager::GetDumpPolicy() const
{
    const AlertManagerCall call(this);
    // A refused call gets the same policy that the constructor starts with.
    return call ? m_dumpPolicy : eDUMP_SMALL;
}

void AlertManager::SetDumpPolicy(EDumpPolicy policy)
{
    const AlertManagerCall call(this);
    if (!call) {
        return;
    }
    m_dumpPolicy = policy;
}

std::string AlertManager::GetFatalErrorBasePath() const
{
    const AlertManagerCall call(this);
    return call ? m_fatalErrorBasePath : std::string();
}

bool AlertManager::SetFatalErrorBasePath(const std::string& path)
{
    const AlertManagerCall call(this);
    if (!call) {
        return false;
    }
    // The check must come before AsDirectory, which only adds a separator. A rejected path raises
    // a warning and leaves the previous base path in force.
    if (!IsValidDirectoryText(path)) {
        InvalidFatalErrorPath(path).RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Core.AlertManager.SetFatalErrorBasePath");
        return false;
    }
    m_fatalErrorBasePath = AsDirectory(path);
    return true;
}

// Uses the process path when the System service exists and the fallback otherwise. Going through
// the setter gives the initial path the same check and closing separator as later ones.
void AlertManager::SetInitialBasePath()
{
    std::string path = kFallbackProcessPath;
    if (System* system = System::Instance()) {
        system->GetProcessPath(path);
    }
    SetFatalErrorBasePath(path);
}

int AlertManager::GetMaxFatalErrorReports() { return sm_iMaxFatalErrorReports; }

void AlertManager::SetMaxFatalErrorReports(int maxReports) { sm_iMaxFatalErrorReports = maxReports; }

void AlertManager::AddFatalErrorInfo(const std::string& key, const std::string& value)
{
    const AlertManagerCall call(this);
    if (!call) {
        return;
    }
    // A key given again replaces its earlier value.
    m_fatalErrorInfo[key] = value;
}

AlertManager::FatalErrorInfo AlertManager::GetFatalErrorInfo() const
{
    const AlertManagerCall call(this);
    return call ? m_fatalErrorInfo : FatalErrorInfo();
}

} // namespace Core
} // namespace Qor
