// DebugOutput.h - the developer-visible debug channel standing in for the Windows debugger output.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace Qor {
namespace Platform {

// Sends `text` to the capture sink when one is installed, otherwise to syslog (user facility,
// debug level) and, while a debugger is attached, to standard error. Never throws; usable inside
// exit handlers. A no-op when nobody listens.
QORCORE_INTERNAL void OutputDebugString(const std::string& text) noexcept;

// Installs (or with null removes) a process-wide sink that receives every debug text instead.
// The sink must be callable from exit handlers.
typedef void (*DebugOutputSink)(const char* text);
QORCORE_INTERNAL void SetDebugOutputSink(DebugOutputSink sink) noexcept;

} // namespace Platform
} // namespace Qor
