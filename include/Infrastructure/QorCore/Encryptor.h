// Encryptor.h - stream encryption of bytes, texts and numbers with a password, and passwords kept
// encrypted in the registry.
//
// The cipher is RC4 keyed from the MD5 hash of the password, as the Windows cryptographic
// providers derive it (the base provider: 40 bits of the hash and 88 zero bits of salt). It is
// weak: every message under one password is encrypted with the same key stream, there is no
// integrity check, and a stored password's key is its sub-key text unless SetPasswordStoreKey
// names another. It is kept because stored values and peers rely on these bytes.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Types.h"
#include "Infrastructure/QorCore/WindowsRegistry.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Qor {
namespace Core {

struct CryptoProvider;

// Made only by Acquire. One object is used by one thread at a time; the static members are
// thread-safe. Every operation returns true on success and leaves its data unchanged otherwise.
class QORCORE_API Encryptor {
public:
    // The provider type of the key container.
    enum EType { eRSA_FULL = 0, eRSA_SIG = 1, eDSS = 2, eFORTEZZA = 3, eMS_EXCHANGE = 4 };

    // An encryptor of the named provider (empty: "Microsoft Base Cryptographic Provider v1.0") with
    // the key container `container` (empty: the logged-on user's); empty on failure, with the
    // reason kept for GetLastAcquisitionError.
    static boost::shared_ptr<Encryptor> Acquire(const std::string& container, EType type, const std::string& provider);
    // The failure text of the most recent failed Acquire; empty before any.
    static std::string GetLastAcquisitionError();

    // The key of the stored passwords of this process from now on; empty (the default) uses the
    // sub-key text, so values stored elsewhere stay readable.
    static void SetPasswordStoreKey(const std::string& key);

    virtual ~Encryptor();

    // False with the data unchanged when the data or the key is empty.
    virtual bool Encrypt(std::vector<unsigned char>& data, const std::vector<unsigned char>& key) = 0;
    virtual bool Encrypt(std::string& data, const std::string& key) = 0;
    virtual bool Decrypt(std::vector<unsigned char>& data, const std::vector<unsigned char>& key) = 0;
    virtual bool Decrypt(std::string& data, const std::string& key) = 0;
    // Stores the password encrypted as the value `valueName` of the key `subKey` under `root`. An
    // empty password is the one byte 0; a password whose encryption is that one byte is refused.
    // A key that cannot be made raises OSError.
    virtual bool SavePassword(const std::string& password, const std::string& subKey, const std::string& valueName,
                              MSWindows::HKEY root) = 0;
    // Reads a stored password back; false when the key or the value is missing. The format has no
    // check value: a wrong key (another spelling of the sub-key) decrypts to garbage with true.
    virtual bool LoadPassword(std::string& password, const std::string& subKey, const std::string& valueName,
                              MSWindows::HKEY root) = 0;

    // The byte operations with the key's characters as bytes.
    bool Encrypt(std::vector<unsigned char>& data, const std::string& key);
    bool Decrypt(std::vector<unsigned char>& data, const std::string& key);
    // The value's bytes, little-endian, through the byte operations.
    bool Encrypt(std::uint32_t& value, const std::string& key);
    bool Decrypt(std::uint32_t& value, const std::string& key);
    bool Encrypt(int64& value, const std::string& key);
    bool Decrypt(int64& value, const std::string& key);

protected:
    Encryptor() = default;
    Encryptor(const Encryptor&) = default;
    Encryptor& operator=(const Encryptor&) { return *this; }

    // False for an empty text; otherwise `bytes` becomes its characters.
    bool GetStringBytes(const std::string& text, std::vector<unsigned char>& bytes);
};

// The encryptor of the Windows cryptographic providers, reproduced.
class QORCORE_API CryptoAPI : public Encryptor {
public:
    ~CryptoAPI() override;
    CryptoAPI(const CryptoAPI&) = delete;
    CryptoAPI& operator=(const CryptoAPI&) = delete;

    using Encryptor::Decrypt;
    using Encryptor::Encrypt;
    bool Encrypt(std::vector<unsigned char>& data, const std::vector<unsigned char>& key) override;
    bool Encrypt(std::string& data, const std::string& key) override;
    bool Decrypt(std::vector<unsigned char>& data, const std::vector<unsigned char>& key) override;
    bool Decrypt(std::string& data, const std::string& key) override;
    bool SavePassword(const std::string& password, const std::string& subKey, const std::string& valueName,
                      MSWindows::HKEY root) override;
    bool LoadPassword(std::string& password, const std::string& subKey, const std::string& valueName,
                      MSWindows::HKEY root) override;

private:
    friend class Encryptor;
    explicit CryptoAPI(const CryptoProvider* provider) : m_hProv(provider) {}

    // The provider context: null when no container is open.
    const CryptoProvider* m_hProv;
};

} // namespace Core
} // namespace Qor
