// Queue.cpp - the parts of Queue<T> that every element type shares: default names, reports and
// the uncancellable drain.
#include "Infrastructure/QorCore/Queue.h"

#include "Infrastructure/QorCore/FormatString.h"
#include "Platform/CancellationDisabled.h"
#include "Platform/Clock.h"
#include "Platform/UpwardCalls.h"
#include "Threads/UnboundedWait.h"

#include <atomic>
#include <cstdio>

namespace Qor {
namespace Core {

namespace {

// The next default-name number of one element type, found by a hash of its type name. Constant-
// initialised and trivially destructible, so queues made or destroyed during unload still work.
struct NameCounter {
    std::atomic<std::uint64_t> key{0};
    std::atomic<int> next{0};
};

constexpr std::size_t kNAME_COUNTERS = 512;
NameCounter g_nameCounters[kNAME_COUNTERS];

std::uint64_t KeyOf(const char* typeName)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (const char* c = typeName; *c != '\0'; ++c) {
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ULL;
    }
    return hash | 1; // never the empty slot's 0
}

// Open addressing; once every slot is taken, the types share the last one.
int NextNumber(const char* typeName)
{
    const std::uint64_t key = KeyOf(typeName);
    for (std::size_t probe = 0; probe < kNAME_COUNTERS; ++probe) {
        NameCounter& counter = g_nameCounters[(key + probe) % kNAME_COUNTERS];
        std::uint64_t found = 0;
        if (counter.key.compare_exchange_strong(found, key) || found == key) {
            return counter.next.fetch_add(1);
        }
    }
    return g_nameCounters[kNAME_COUNTERS - 1].next.fetch_add(1);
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
    std::string name;
    return FormatString(name, "Queue #%d", NextNumber(elementTypeName));
}

void WriteReport(const std::string& name, std::uint32_t count, std::uint32_t hardLimit)
{
    const std::string prefix = TimePrefix();
    std::string processName;
    Platform::CallProvider(&Platform::ProcessFactsSource::ProcessName, processName);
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
