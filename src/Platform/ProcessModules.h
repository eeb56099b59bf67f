// ProcessModules.h - the running processes and the modules each has mapped.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/WinTypes.h"

namespace Qor {
namespace Platform {

// Access rights that OpenProcess accepts: querying and reading the process.
constexpr DWORD kPROCESS_QUERY_AND_READ = 0x410;

// A process that can be opened: the caller may read its module list (other users' processes need
// privilege). Null when it cannot be opened; CloseHandle releases it.
QORCORE_INTERNAL HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD pid);
QORCORE_INTERNAL BOOL CloseHandle(HANDLE process);

// Exported under their own names, so that they are found in the library like the functions of a
// loaded process library.
extern "C" {
// The ids of the running processes, in the system's order, into `bytes` bytes of `ids`;
// `bytesReturned` says how many bytes were filled. A full buffer may mean more ids exist.
QORCORE_API BOOL EnumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned);
// The module handles of a process: its executable first, then every other file it maps with an
// executable mapping, in map order, each named by the lowest address of that file's mappings.
// `bytesNeeded` is the room all of them need.
QORCORE_API BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* bytesNeeded);
// The full file name of a module of the process (null: its executable) into `size` bytes of
// `name`, with a terminating zero; returns the length copied, `size` when the name was cut, and
// 0 on failure.
QORCORE_API DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, char* name, DWORD size);
}

} // namespace Platform
} // namespace Qor
