// ModulePin.h - keeping the library mapped for the rest of the process.
#pragma once

#include "Infrastructure/QorCore/Export.h"

namespace Qor {
namespace Platform {

// After this, unloading the library leaves its code and data mapped (a thread still runs in it).
// Nothing once the library's unload has begun: it is too late to keep it then.
QORCORE_INTERNAL void PinLibraryInMemory() noexcept;

} // namespace Platform
} // namespace Qor
