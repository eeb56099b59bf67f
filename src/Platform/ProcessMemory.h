// ProcessMemory.h - reading bytes of the calling process at addresses that may not be mapped.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/WinTypes.h"

#include <cstddef>

namespace Qor {
namespace Platform {

// Copies `size` bytes at `address` of the calling process (the only process this platform reads;
// `process` names it) into `buffer`. All or nothing: FALSE unless every byte was read, and an
// address that is not mapped or not readable gives FALSE instead of a fault. `read`, when not null,
// receives the number of bytes copied.
QORCORE_INTERNAL BOOL ReadProcessMemory(HANDLE process, const void* address, void* buffer, std::size_t size,
                                        std::size_t* read);

// The same through the process's memory file; the fallback where direct reads are refused.
QORCORE_INTERNAL BOOL ReadProcessMemoryFromFile(const void* address, void* buffer, std::size_t size);

// Frees memory the provider allocated for the caller (names of type queries).
QORCORE_INTERNAL void LocalFree(void* memory);

} // namespace Platform
} // namespace Qor
