// VersionResource.h - a module's version strings, read from its ".note.qor.version" ELF note.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/WinTypes.h"

namespace Qor {
namespace Platform {

// The note (owner "Qor", type 1) holds text lines "<sub-block>=<value>": the sub-block
// "\VarFileInfo\Translation" lists (language, code page) pairs as eight hex digits each, separated
// by blanks; "\StringFileInfo\<language><code page>\<key>" gives one string.

// The size of the version block of the file at `path`, or 0 when it has no version note or is no
// regular file (opened without blocking, so a FIFO never holds the caller).
QORCORE_INTERNAL DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle);
// Copies the version block (at most `size` bytes) into `data`.
QORCORE_INTERNAL BOOL GetFileVersionInfoA(const char* path, DWORD handle, DWORD size, void* data);
// Finds `subBlock` (exact text) in a version block: a string's zero-terminated text, or for
// "\VarFileInfo\Translation" the array of 16-bit (language, code page) pairs; `length` is the
// string's length in characters or the array's size in bytes. Both point into the block.
QORCORE_INTERNAL BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, unsigned int* length);

} // namespace Platform
} // namespace Qor
