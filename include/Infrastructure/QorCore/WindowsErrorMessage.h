// WindowsErrorMessage.h - the system's texts for error codes, put into the messages of failed calls.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>
#include <string>

namespace MSWindows {

// The system's text for an error code (an errno value on this platform), ending with a line break;
// "Failed to retrieve error message for code <code>." when the system has no text for it.
QORCORE_API std::string GetWindowsErrorMessage(std::uint32_t code);
// The text of the calling thread's last error: the errno that the last failed system call left.
QORCORE_API std::string GetLastErrorMessage();

} // namespace MSWindows
