// WindowsErrorMessage.cpp - the system's texts for error codes.
#include "Infrastructure/QorCore/WindowsErrorMessage.h"

#include "Platform/ErrorText.h"

#include <cerrno>

namespace MSWindows {

// Turns error codes into text, with GetLastErrorMessage passing the calling thread's errno. Known
// codes give the system's text plus a line feed, others a sentence with the unsigned number.
std::string GetWindowsErrorMessage(std::uint32_t code)
{
    const int number = static_cast<int>(code);
    if (!Qor::Platform::IsKnownError(number)) {
        return "Failed to retrieve error message for code " + std::to_string(code) + ".";
    }
    return Qor::Platform::ErrorMessage(number) + "\n";
}

std::string GetLastErrorMessage() { return GetWindowsErrorMessage(static_cast<std::uint32_t>(errno)); }

} // namespace MSWindows
