// ClockHost.h - what the host's part of the clocks provides to their portable part.
#pragma once

#include "Infrastructure/QorCore/Types.h"

namespace Qor {
namespace Platform {
namespace Host {

// The real sleep behind SleepMilliseconds, with the same contract.
void Sleep(Core::uint64 milliseconds, bool alertable);

// The real wall clock behind RealtimeTicks.
Core::int64 RealtimeTicks();

} // namespace Host
} // namespace Platform
} // namespace Qor
