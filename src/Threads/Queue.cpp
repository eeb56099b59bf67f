// Queue.cpp - the parts of Queue<T> that every element type shares: default names, reports and
// the uncancellable drain.
#include "Infrastructure/QorCore/Queue.h"

#include "Infrastructure/QorCore/FormatString.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/Clock.h"
#include "Threads/ThreadHooks.h"
#include "Threads/UnboundedWait.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace Qor {
namespace Core {

namespace {

// Constant-initialised and never destroyed, so queues made or destroyed during unload still work.
std::mutex g_namesMutex;

std::map<std::string, int>& NameCounters()
{
    static std::map<std::string, int>& counters = *new std::map<std::string, int>;
    return counters;
}

std::string TimePrefix()
{
    Platform::CalendarFields local{};
    if (!Platform::UtcTicksToLocal(Platform::RealtimeTicks(), local)) {
        return std::string();
    }
    std::string prefix;
    return FormatString(prefix, "%02d:%02d:%02d - ", local.hour, local.minute, local.second);
}

} // namespace

namespace QueueSupport {

std::string DefaultName(const char* elementTypeName)
{
    int number = 0;
    {
        const std::lock_guard<std::mutex> guard(g_namesMutex);
        number = NameCounters()[elementTypeName]++;
    }
    std::string name;
    return FormatString(name, "Queue #%d", number);
}

void WriteReport(const std::string& name, std::uint32_t count, std::uint32_t hardLimit)
{
    const std::string prefix = TimePrefix();
    const std::string processName = ProcessNameForReports();
    const std::string process = processName.empty() ? std::string() : processName + " / ";
    const std::string indent(prefix.size(), ' ');
    std::string report;
    if (count < hardLimit) {
        FormatString(report, "%s%s%s\n%snew high watermark (%d items)\n", prefix.c_str(), process.c_str(), name.c_str(),
                     indent.c_str(), static_cast<int>(count));
    } else {
        FormatString(report, "%s%s%s\n%shigh watermark (%d items) reached hard limit (%d items)\n\n", prefix.c_str(),
                     process.c_str(), name.c_str(), indent.c_str(), static_cast<int>(count), static_cast<int>(hardLimit));
    }
    const Platform::CancellationDisabled noCancellation;
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
}

void CallUncancellable(void (*body)(void* argument), void* argument)
{
    const Platform::CancellationDisabled noCancellation;
    body(argument);
}

const Elapse& Unbounded() { return UnboundedWait(); }

} // namespace QueueSupport

} // namespace Core
} // namespace Qor
