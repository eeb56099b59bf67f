// CallStack.h - the function name a frame without a symbol gets (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>
#include <string>

namespace MSWindows {

// "module+offset" (decimal) with a module name; otherwise "0x<base>+<offset>" (lower-case hex, no
// leading zeros) with a base; otherwise empty.
QORCORE_INTERNAL std::string FallbackFunctionName(const std::string& module, std::uint64_t base, std::uint64_t offset);

} // namespace MSWindows
