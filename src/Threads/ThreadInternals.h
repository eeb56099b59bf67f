// ThreadInternals.h - what the library and its tests reach of a Thread beyond its interface.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Thread.h"

#include <cstddef>
#include <cstdint>

namespace Qor {
namespace Core {

class QORCORE_INTERNAL ThreadInternals {
public:
    // The exit code of the thread's last run: 259 while it runs or before any; the task's result,
    // -1 after a task failure, 1 when the run itself failed, 0xDEAD after a kill, -1 after a
    // cancellation or exit that was not the library's.
    static int ExitCode(const Thread& thread);
    // Whether a Kill has asked for the cancellation of the thread's last run.
    static bool KillRequested(const Thread& thread);
    // The size Start computes for a request: the limits, then the transform (request kept as is).
    static std::uint32_t ComputedStackSize(std::uint32_t request);
    // The stack the system gives a thread of that computed size.
    static std::size_t HostStackSize(std::uint32_t computed);
    // Runs started from now on are joinable (set before Start; used by the log writer alone).
    static void SetJoinable(Thread& thread, bool joinable);
    // Waits at most `milliseconds` for the last run to end and joins it when it is joinable;
    // false when it has not ended.
    static bool WaitForRunEnd(Thread& thread, std::uint32_t milliseconds);
    // Nobody joins the last run: it is freed when it ends (a joinable run that is left behind).
    static void Detach(Thread& thread);
};

} // namespace Core
} // namespace Qor
