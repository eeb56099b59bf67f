// Registry.h - the file-backed stand-in of the Windows registry.
//
// The store is rooted at $QORCORE_REGISTRY_DIR, else ${XDG_CONFIG_HOME:-$HOME/.config}/QorCore/registry
// (in secure-execution mode the environment is ignored: the effective user's home directory and
// .config). Each root key is a folder of its own ("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", both
// kept for the user). A key is a folder; its path is the sub-key split at backslashes, empty parts
// dropped, each part folded to lower case and encoded (bytes outside [a-z0-9 _.-] as "%XX", "." and
// ".." as "%2E" and "%2E%2E"), so that no key leaves the store. A value is the file "=" + its encoded
// name, holding the value's type (4 bytes, little-endian) and then its data. Folders are 0700,
// value files 0600, written to a temporary file renamed over the value.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/WindowsRegistry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor {
namespace Platform {

constexpr std::uint32_t REG_BINARY = 3;

// The folder of a key relative to the store's root: the root key's folder and the encoded parts of
// `subKey`, joined by "/". False for a root key that is not one of the two.
QORCORE_INTERNAL bool RegistryKeyPath(MSWindows::HKEY root, const std::string& subKey, std::string& path);
// The file name of a value inside its key's folder.
QORCORE_INTERNAL std::string RegistryValueFileName(const std::string& valueName);
// A value file's content, and the reverse; false when the content is too short for the type.
QORCORE_INTERNAL std::string FormatRegistryValue(std::uint32_t type, const std::vector<unsigned char>& data);
QORCORE_INTERNAL bool ParseRegistryValue(const std::string& content, std::uint32_t& type,
                                         std::vector<unsigned char>& data);

// The folder of the store, without a trailing "/"; empty when no home directory can be found.
QORCORE_INTERNAL std::string RegistryRoot();

// RegCreateKeyEx: makes the key and the keys above it. 0, or the errno value of the failure (also
// left in errno).
QORCORE_INTERNAL int RegistryCreateKey(MSWindows::HKEY root, const std::string& subKey);
// RegOpenKeyEx: 0 when the key exists, else the errno value (ENOENT for a missing key).
QORCORE_INTERNAL int RegistryOpenKey(MSWindows::HKEY root, const std::string& subKey);
// RegSetValueEx: writes the value of an existing key, replacing it as one step.
QORCORE_INTERNAL int RegistrySetValue(MSWindows::HKEY root, const std::string& subKey, const std::string& valueName,
                                      std::uint32_t type, const std::vector<unsigned char>& data);
// RegQueryValueEx: reads the value (ENOENT when missing, EINVAL when its file is malformed).
QORCORE_INTERNAL int RegistryQueryValue(MSWindows::HKEY root, const std::string& subKey, const std::string& valueName,
                                        std::uint32_t& type, std::vector<unsigned char>& data);

} // namespace Platform
} // namespace Qor
