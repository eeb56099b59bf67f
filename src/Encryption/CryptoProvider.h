// CryptoProvider.h - the cryptographic providers reproduced, and their session cipher.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Qor {
namespace Core {

// A provider: its name, its provider type, and how much of the MD5 hash of a password its RC4
// session key takes (the rest of the 16 key bytes being zero salt).
struct CryptoProvider {
    const char* name;
    std::uint32_t type;
    std::size_t hashBytes;
};

// The provider of that name, or null for an unknown one.
QORCORE_INTERNAL const CryptoProvider* FindCryptoProvider(const std::string& name);

// The provider type that CryptAcquireContext is asked for: 1 to 5 for the types 0 to 4, else 1.
QORCORE_INTERNAL std::uint32_t ProviderTypeOf(int type);

// Encrypts or decrypts (the same operation) `size` bytes in place with RC4 under the session key
// the provider derives from `key`: a fresh key stream for each call.
QORCORE_INTERNAL void CryptInPlace(const CryptoProvider& provider, const std::vector<unsigned char>& key,
                                   unsigned char* data, std::size_t size);

} // namespace Core
} // namespace Qor
