// DynamicLibrary.h - libraries loaded at run time, their file names, and the environment.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/WinTypes.h"

#include <optional>
#include <string>

namespace Qor {
namespace Platform {

// Loads the library at `path` with every symbol bound at once and kept out of the global scope;
// null when it cannot be loaded. A name without "/" is found by the dynamic loader's search.
QORCORE_INTERNAL HMODULE LoadLibraryA(const char* path);
// The address of the export `name`, or null.
QORCORE_INTERNAL void* GetProcAddress(HMODULE module, const char* name);
QORCORE_INTERNAL BOOL FreeLibrary(HMODULE module);
// The real path of the module: for a loaded library's handle the file it maps, for the base
// address of a mapped module the file mapped there, for null the executable. Empty when unknown.
QORCORE_INTERNAL std::string GetModuleFileNameA(HMODULE module);
// The real path of the module that holds `address`, or empty.
QORCORE_INTERNAL std::string ModulePathOfAddress(const void* address);
// The canonical absolute form of an existing path, or `path` itself when it cannot be resolved.
QORCORE_INTERNAL std::string RealPath(const std::string& path);

// The value of an environment variable at its full length, or nullopt when it is not set.
QORCORE_INTERNAL std::optional<std::string> GetEnvironmentVariableA(const char* name);
// Whether the process runs in secure-execution mode (set-user-id, set-group-id or capabilities),
// when environment-supplied search paths must be ignored.
QORCORE_INTERNAL bool IsSecureExecution() noexcept;

} // namespace Platform
} // namespace Qor
