// ModuleChanges.h - how often the process has loaded or unloaded a module.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>

namespace Qor {
namespace Platform {

// The number of module loads and unloads since the process started (the executable and the
// libraries it starts with count). Two equal answers mean no module was loaded or unloaded in
// between, so whatever was read about an address in between still holds.
QORCORE_INTERNAL std::uint64_t ModuleChanges() noexcept;

} // namespace Platform
} // namespace Qor
