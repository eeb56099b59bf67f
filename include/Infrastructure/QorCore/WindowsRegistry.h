// WindowsRegistry.h - the registry's root-key handle type and the two root keys the library uses.
#pragma once

#include <cstdint>

namespace MSWindows {

struct HKEY__;
// A handle of an open registry key; the predefined root keys are fixed values.
typedef HKEY__* HKEY;

const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

} // namespace MSWindows
