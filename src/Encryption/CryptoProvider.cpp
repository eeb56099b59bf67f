// CryptoProvider.cpp - the provider table and the MD5-keyed RC4 session cipher on nettle.
#include "Encryption/CryptoProvider.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <algorithm>
#include <cstring>

namespace Qor {
namespace Core {

namespace {

// The base provider keeps 40 bits of the hash with 88 bits of zero salt; the enhanced and strong
// providers use the whole 128-bit hash.
const CryptoProvider kProviders[] = {
    {"Microsoft Base Cryptographic Provider v1.0", 1, 5},
    {"Microsoft Enhanced Cryptographic Provider v1.0", 1, 16},
    {"Microsoft Strong Cryptographic Provider", 1, 16},
};

} // namespace

const CryptoProvider* FindCryptoProvider(const std::string& name)
{
    for (const CryptoProvider& provider : kProviders) {
        if (name == provider.name) {
            return &provider;
        }
    }
    return nullptr;
}

std::uint32_t ProviderTypeOf(int type) { return type >= 0 && type <= 4 ? static_cast<std::uint32_t>(type) + 1 : 1; }

void CryptInPlace(const CryptoProvider& provider, const std::vector<unsigned char>& key, unsigned char* data,
                  std::size_t size)
{
    md5_ctx hash;
    md5_init(&hash);
    md5_update(&hash, key.size(), key.data());
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&hash, sizeof digest, digest);

    std::uint8_t sessionKey[MD5_DIGEST_SIZE] = {};
    std::memcpy(sessionKey, digest, std::min(provider.hashBytes, sizeof sessionKey));
    arcfour_ctx cipher;
    arcfour_set_key(&cipher, sizeof sessionKey, sessionKey);
    arcfour_crypt(&cipher, size, data, data);
}

} // namespace Core
} // namespace Qor
