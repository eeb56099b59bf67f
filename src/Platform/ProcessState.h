// ProcessState.h - setting the process flags of ProcessFlags.h (internal).
#pragma once

#include "Infrastructure/QorCore/ProcessFlags.h"

namespace Qor {
namespace Platform {

// Marks the library as being unloaded, for the rest of the process.
void MarkUnloading() noexcept;
// Marks the library as ending the process; returns whether it was marked already.
bool MarkExiting() noexcept;

} // namespace Platform
} // namespace Qor
