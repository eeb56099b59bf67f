// PasswordStoreKey.h - the key with which stored passwords are encrypted.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace Qor {
namespace Core {

// The key set with Encryptor::SetPasswordStoreKey, or `subKey` when none is set.
QORCORE_INTERNAL std::string PasswordStoreKey(const std::string& subKey);

} // namespace Core
} // namespace Qor
