// WindowsErrorMessage.cpp - error texts of the platform.
#include "Infrastructure/QorCore/WindowsErrorMessage.h"

#include "Platform/ErrorText.h"

namespace MSWindows {

std::string GetWindowsErrorMessage(std::uint32_t code) { return Qor::Platform::ErrorMessage(static_cast<int>(code)); }

std::string GetLastErrorMessage() { return Qor::Platform::LastErrorMessage(); }

} // namespace MSWindows
