// CryptoAPI.cpp - the provider's encryption and decryption, and passwords stored in the registry.
#include "Infrastructure/QorCore/Encryptor.h"

#include "Encryption/CryptoProvider.h"
#include "Encryption/PasswordStoreKey.h"
#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Error.h"
#include "Platform/ErrorText.h"
#include "Platform/Registry.h"

namespace Qor {
namespace Core {

namespace {

// The stored form of the empty password: one zero byte.
bool IsEmptyPassword(const std::vector<unsigned char>& stored) { return stored.size() == 1 && stored[0] == 0; }

} // namespace

// Releasing the context releases nothing of the system's.
CryptoAPI::~CryptoAPI() = default;

bool CryptoAPI::Encrypt(std::vector<unsigned char>& data, const std::vector<unsigned char>& key)
{
    if (m_hProv == nullptr || data.empty() || key.empty()) {
        return false;
    }
    CryptInPlace(*m_hProv, key, data.data(), data.size());
    return true;
}

bool CryptoAPI::Encrypt(std::string& data, const std::string& key)
{
    std::vector<unsigned char> bytes(data.begin(), data.end());
    std::vector<unsigned char> keyBytes(key.begin(), key.end());
    if (!Encrypt(bytes, keyBytes)) {
        return false;
    }
    data.assign(bytes.begin(), bytes.end());
    return true;
}

// RC4 decrypts with the same operation; the data keeps its size.
bool CryptoAPI::Decrypt(std::vector<unsigned char>& data, const std::vector<unsigned char>& key)
{
    return Encrypt(data, key);
}

bool CryptoAPI::Decrypt(std::string& data, const std::string& key) { return Encrypt(data, key); }

bool CryptoAPI::SavePassword(const std::string& password, const std::string& subKey, const std::string& valueName,
                             MSWindows::HKEY root)
{
    if (m_hProv == nullptr || subKey.empty() || valueName.empty()) {
        return false;
    }
    std::vector<unsigned char> stored(1, 0);
    if (!password.empty()) {
        std::string encrypted = password;
        // One zero byte is the empty password: a password encrypting to it would read back as "".
        if (!Encrypt(encrypted, PasswordStoreKey(subKey)) || encrypted == std::string(1, '\0')) {
            return false;
        }
        stored.assign(encrypted.begin(), encrypted.end());
    }
    const int error = Platform::RegistryCreateKey(root, subKey);
    if (error != 0) {
        OSError(Platform::ErrorMessage(error)).RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.CryptoAPI", false);
        return false;
    }
    return Platform::RegistrySetValue(root, subKey, valueName, Platform::REG_BINARY, stored) == 0;
}

bool CryptoAPI::LoadPassword(std::string& password, const std::string& subKey, const std::string& valueName,
                             MSWindows::HKEY root)
{
    if (m_hProv == nullptr || subKey.empty() || valueName.empty() || Platform::RegistryOpenKey(root, subKey) != 0) {
        return false;
    }
    std::uint32_t type = 0;
    std::vector<unsigned char> stored;
    if (Platform::RegistryQueryValue(root, subKey, valueName, type, stored) != 0) {
        return false;
    }
    if (IsEmptyPassword(stored)) {
        password.clear();
        return true;
    }
    std::string decrypted(stored.begin(), stored.end());
    if (!Decrypt(decrypted, PasswordStoreKey(subKey))) {
        return false;
    }
    password = decrypted;
    return true;
}

} // namespace Core
} // namespace Qor
