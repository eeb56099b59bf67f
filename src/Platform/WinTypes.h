// WinTypes.h - the Windows-shaped scalar and handle types of the platform's stand-ins.
#pragma once

#include <cstdint>

namespace Qor {
namespace Platform {

typedef int BOOL;
typedef std::uint32_t DWORD;
typedef std::uint64_t DWORD64;
typedef void* HANDLE;
// A loaded library: the handle dlopen returned, or the base address of a module of a process.
typedef void* HMODULE;

constexpr BOOL kTRUE = 1;
constexpr BOOL kFALSE = 0;

} // namespace Platform
} // namespace Qor
