// Encryptor.cpp - acquisition of an encryptor, the process-wide settings, and the operations on
// key texts and numbers.
#include "Infrastructure/QorCore/Encryptor.h"

#include "Encryption/CryptoProvider.h"
#include "Encryption/PasswordStoreKey.h"

#include <cstring>
#include <mutex>

namespace Qor {
namespace Core {

namespace {

// Finds a provider for an encryptor and brings text keys and numbers into the byte vectors that
// the cipher overloads work on. The number overloads go through OnBytes to the overloads with a
// text key, which in turn go through GetStringBytes to those with a byte key. Two texts are shared
// by the whole process, the last acquisition failure and the password store key, each behind its
// own lock.
const char* const kDefaultProvider = "Microsoft Base Cryptographic Provider v1.0";

// A text shared by the threads of the process, leaked so that it outlives the unload path.
class SharedText {
public:
    // Returns a copy made under the lock; a reference would let the caller read the text while
    // another thread's Set changes it.
    std::string Get() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }
    void Set(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_text = text;
    }

private:
    mutable std::mutex m_lock;
    std::string m_text;
};

SharedText& LastAcquisitionError()
{
    static SharedText& text = *new SharedText;
    return text;
}

SharedText& StoreKey()
{
    static SharedText& text = *new SharedText;
    return text;
}

std::string AcquisitionFailure(const std::string& container, const std::string& provider)
{
    // With no container and a provider "X" the text ends "under the logged on user for a provider
    // named X"; with container "C" it ends "under C for a provider named X".
    return "Failed to create a new key container under " +
           (container.empty() ? std::string("the logged on user for ") : container + " for ") + "a provider named " +
           provider;
}

// A number's bytes in memory order (little-endian) through `operation`; the number changes only
// on success.
template <class N, class Operation> bool OnBytes(N& value, Operation operation)
{
    // The operation must leave at least sizeof value bytes in the vector (4 or 8 here), because
    // the copy back reads that many.
    std::vector<unsigned char> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    if (!operation(bytes)) {
        return false;
    }
    std::memcpy(&value, bytes.data(), sizeof value);
    return true;
}

} // namespace

std::string PasswordStoreKey(const std::string& subKey)
{
    // One copy serves both the test and the result, so a key set meanwhile by another thread
    // cannot come between them. Setting an empty key brings `subKey` back into use.
    const std::string key = StoreKey().Get();
    return key.empty() ? subKey : key;
}

boost::shared_ptr<Encryptor> Encryptor::Acquire(const std::string& container, EType type, const std::string& provider)
{
    const std::string name = provider.empty() ? std::string(kDefaultProvider) : provider;
    const CryptoProvider* const found = FindCryptoProvider(name);
    // Each provider in the table has type 1, so type 0, which asks for 1, matches, while types 1
    // to 4 ask for 2 to 5 and fail even for a known name.
    if (found == nullptr || found->type != ProviderTypeOf(type)) {
        // A later success does not clear this text, so it tells something about a call only when
        // that call returned null.
        LastAcquisitionError().Set(AcquisitionFailure(container, name));
        return boost::shared_ptr<Encryptor>();
    }
    return boost::shared_ptr<Encryptor>(new CryptoAPI(found));
}

std::string Encryptor::GetLastAcquisitionError() { return LastAcquisitionError().Get(); }

void Encryptor::SetPasswordStoreKey(const std::string& key) { StoreKey().Set(key); }

Encryptor::~Encryptor() = default;

bool Encryptor::Encrypt(std::vector<unsigned char>& data, const std::string& key)
{
    std::vector<unsigned char> keyBytes;
    return GetStringBytes(key, keyBytes) && Encrypt(data, keyBytes);
}

bool Encryptor::Decrypt(std::vector<unsigned char>& data, const std::string& key)
{
    std::vector<unsigned char> keyBytes;
    return GetStringBytes(key, keyBytes) && Decrypt(data, keyBytes);
}

bool Encryptor::Encrypt(std::uint32_t& value, const std::string& key)
{
    return OnBytes(value, [&](std::vector<unsigned char>& bytes) { return Encrypt(bytes, key); });
}

bool Encryptor::Decrypt(std::uint32_t& value, const std::string& key)
{
    return OnBytes(value, [&](std::vector<unsigned char>& bytes) { return Decrypt(bytes, key); });
}

bool Encryptor::Encrypt(int64& value, const std::string& key)
{
    return OnBytes(value, [&](std::vector<unsigned char>& bytes) { return Encrypt(bytes, key); });
}

bool Encryptor::Decrypt(int64& value, const std::string& key)
{
    return OnBytes(value, [&](std::vector<unsigned char>& bytes) { return Decrypt(bytes, key); });
}

bool Encryptor::GetStringBytes(const std::string& text, std::vector<unsigned char>& bytes)
{
    // An empty key is refused here, so the text-key overloads return false before the data is
    // touched.
    if (text.empty()) {
        return false;
    }
    bytes.assign(text.begin(), text.end());
    return true;
}

} // namespace Core
} // namespace Qor
