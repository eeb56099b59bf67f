// DebugOutputHost.h - what the host's part of the debug output provides to its portable part.
#pragma once

#include <string>

namespace Qor {
namespace Platform {
namespace Host {

// Writes `text` to the system's debug channel and, while a debugger is attached, to standard
// error. Never throws; usable inside exit handlers.
void WriteDebugText(const std::string& text) noexcept;

} // namespace Host
} // namespace Platform
} // namespace Qor
