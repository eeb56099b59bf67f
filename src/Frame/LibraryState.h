// LibraryState.h - the unload handler of the library (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

namespace Qor {
namespace Core {

// The unload handler, registered on the exit list at load; never called directly.
QORCORE_INTERNAL void OnLibraryUnload() noexcept;

} // namespace Core
} // namespace Qor
