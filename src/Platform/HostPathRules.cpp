// HostPathRules.cpp - host path checks against NAME_MAX.
#include "Platform/HostPathRules.h"

#include <climits>

namespace Qor {
namespace Platform {

// Measures the pieces between slashes in bytes and stops at the first one too long; empty pieces
// pass, and the length of the whole text is not limited.
bool IsValidHostPath(const std::string& text) noexcept
{
    if (text.empty() || text.find('\0') != std::string::npos) {
        return false;
    }
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type end = text.find('/', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end - start > NAME_MAX) {
            return false;
        }
        // After the last piece this is size + 1, which ends the loop.
        start = end + 1;
    }
    return true;
}

} // namespace Platform
} // namespace Qor
