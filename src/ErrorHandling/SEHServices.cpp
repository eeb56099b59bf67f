// SEHServices.cpp - the slots of the fault walk and the library's filter.
#include "ErrorHandling/SEHServices.h"

#include <atomic>

namespace Qor {
namespace Core {

namespace {

// Holds three function pointers supplied at run time, so that fault handling and the unload can
// reach the debug-help support without linking to it. Each slot is a separate atomic: a reader
// running alongside an install may see one slot filled and the next still null.
std::atomic<FaultCallStackSource> g_source{nullptr};
std::atomic<Platform::TopLevelExceptionFilter> g_filter{nullptr};
std::atomic<DebugHelpRelease> g_release{nullptr};

} // namespace

void InstallSEHServices(FaultCallStackSource source, Platform::TopLevelExceptionFilter filter,
                        DebugHelpRelease release)
{
    g_source.store(source);
    g_filter.store(filter);
    g_release.store(release);
}

FaultCallStackSource CurrentFaultCallStackSource() { return g_source.load(); }

Platform::TopLevelExceptionFilter LibraryExceptionFilter() { return g_filter.load(); }

void ReleaseDebugHelp() noexcept
{
    // Loaded once into a local, so the pointer tested is the pointer called.
    if (const DebugHelpRelease release = g_release.load()) {
        release();
    }
}

} // namespace Core
} // namespace Qor
