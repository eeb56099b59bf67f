// ErrorText.h - the system's text for an error number.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace Qor {
namespace Platform {

// The system's text for an error code (an errno value on POSIX hosts).
QORCORE_INTERNAL std::string ErrorMessage(int code);

// Whether the system has a name for the error code.
QORCORE_INTERNAL bool IsKnownError(int code);

// The text of the calling thread's last error, as the last failed system call left it.
QORCORE_INTERNAL std::string LastErrorMessage();

} // namespace Platform
} // namespace Qor
