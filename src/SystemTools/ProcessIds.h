// ProcessIds.h - reading every process id through an EnumProcesses-shaped function (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/WinTypes.h"

#include <optional>
#include <vector>

namespace Qor {
namespace Core {

typedef Platform::BOOL (*EnumProcessesFunction)(Platform::DWORD* ids, Platform::DWORD bytes, Platform::DWORD* bytesReturned);

// All ids `enumerate` reports, in its order: the buffer starts with room for 1024 ids and doubles
// while a call fills it, since a full buffer may have dropped some. Nullopt when a call fails.
QORCORE_INTERNAL std::optional<std::vector<Platform::DWORD>> ReadProcessIds(EnumProcessesFunction enumerate);

} // namespace Core
} // namespace Qor
