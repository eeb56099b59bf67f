// ProcessFlags.h - the library's process-wide state, readable from any layer.
#pragma once

#include "Infrastructure/QorCore/Export.h"

namespace Qor {
namespace Core {

// Whether the library is being unloaded (true for the rest of the process from then on).
QORCORE_API bool IsUnloading();
// Whether the library is ending the process after a fatal error.
QORCORE_API bool IsExiting();

} // namespace Core
} // namespace Qor
