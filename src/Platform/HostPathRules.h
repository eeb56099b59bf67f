// HostPathRules.h - whether a text is acceptable to the host as a path.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace Qor {
namespace Platform {

// True when `text` is not empty, holds no NUL byte and no "/"-separated component is longer than
// NAME_MAX bytes.
QORCORE_INTERNAL bool IsValidHostPath(const std::string& text) noexcept;

} // namespace Platform
} // namespace Qor
