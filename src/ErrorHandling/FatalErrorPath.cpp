// FatalErrorPath.cpp - naming and making the fatal-error directory.
#include "ErrorHandling/FatalError.h"

#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/AlertWarnings.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Infrastructure/QorCore/Lock.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/System.h"
#include "Platform/HostPath.h"
#include "Platform/PrivateFiles.h"
#include "Threads/UnboundedWait.h"

#include <optional>
#include <sstream>

namespace Qor {
namespace Core {

namespace {

// Chooses the directory for crash files and makes it. CreateFatalErrorPath first tries a name
// under the alert manager's base path, cached for the whole process so that the dump and the
// report end up together, and then a fallback under the process directory. A failed first choice
// and a successful fallback each raise a warning. During unload it uses neither the cache, the
// manager nor the fallback, only a name relative to the current directory.
const char* const kLogName = "Qor.Core.CreateFatalErrorPath";

// A directory text's own separator: a backslash when it ends in one, else "/".
char SeparatorOf(const std::string& directory)
{
    // An empty directory also gives "/".
    return !directory.empty() && directory.back() == '\\' ? '\\' : '/';
}

// The levels above the last one get the usual mode, the last one 0700: it holds crash data.
bool MakeFatalErrorDirectory(const std::string& path)
{
    const std::optional<std::string> host = Platform::ToHostPath(path, Platform::EPathSyntax::eNT);
    // Both name builders end the path with a separator; dropping it leaves the directory itself as
    // the last component.
    const PathName lastLevel(path.substr(0, path.size() - 1), PathName::NT);
    // The order matters: a path without a host form makes nothing, and the private directory is
    // made only after CreateDirectoryA has succeeded.
    return host && lastLevel.CreateDirectoryA() && Platform::MakeDirectoryWithMode(*host, 0700);
}

// Named once per process; leaked, since the unload path may still come here.
std::string FirstDirectoryName(const Time& now)
{
    static Mutex& mutex = *new Mutex;
    static std::string& cached = *new std::string;
    // The lock covers both test and assignment, so threads failing together agree on one name. The
    // first caller's time is kept and later values of `now` are ignored.
    Lock lock(mutex, UnboundedWait());
    if (cached.empty()) {
        AlertManager* manager = AlertManager::Instance();
        const std::string base = manager != nullptr ? manager->GetFatalErrorBasePath() : std::string();
        cached = base + FatalErrorDirectoryName(now, SeparatorOf(base));
    }
    return cached;
}

bool MakeFallbackDirectory(const Time& now, std::string& path)
{
    std::string processPath;
    if (System* system = System::Instance()) {
        system->GetProcessPath(processPath);
    }
    // Without a System object the process path stays empty and the name is relative. `path` is
    // overwritten even when making the directory then fails.
    path = processPath + FallbackFatalErrorDirectoryName(now, SeparatorOf(processPath));
    if (!MakeFatalErrorDirectory(path)) {
        return false;
    }
    FallbackFatalErrorPath(path).RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
    return true;
}

} // namespace

// Numbers run together without padding: 9 hours, 5 minutes and 7 seconds end the name in "957".
// The fallback name puts dashes between them, giving "9-5-7".
std::string FatalErrorDirectoryName(const Time& time, char separator)
{
    std::ostringstream name;
    name << "FatalError_" << time.Year() << time.Month() << time.Day() << '_' << time.Hour() << time.Minute()
         << time.Second() << separator;
    return name.str();
}

std::string FallbackFatalErrorDirectoryName(const Time& time, char separator)
{
    std::ostringstream name;
    name << "FatalError_" << time.Day() << '-' << time.MonthAbbreviation() << '-' << time.Year() << '_'
         << time.Hour() << '-' << time.Minute() << '-' << time.Second() << separator;
    return name.str();
}

bool CreateFatalErrorPath(std::string& path)
{
    // Read once, so a first-choice name made in this call and its fallback carry the same moment.
    const Time now;
    const bool unloading = IsUnloading();
    path = unloading ? ".\\" + FatalErrorDirectoryName(now, '\\') : FirstDirectoryName(now);
    if (MakeFatalErrorDirectory(path)) {
        return true;
    }
    // Raised before the fallback replaces `path`, so the warning names the directory that failed.
    CreateFatalErrorPathFailed(path).RaiseWarning(QOR_CODE_CONTEXT(), kLogName);
    return !unloading && MakeFallbackDirectory(now, path);
}

} // namespace Core
} // namespace Qor
