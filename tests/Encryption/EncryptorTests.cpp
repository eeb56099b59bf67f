// EncryptorTests.cpp - the MD5-keyed RC4 encryptor against answers computed apart from it, round
// trips of bytes, texts and numbers, and acquisition.
#include "Infrastructure/QorCore/Encryptor.h"
#include "TestSupport/Texts.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

using namespace Qor::Core;
using TestSupport::Hex;

namespace {

// Encrypts texts, byte vectors and integers in place under a key and checks the results against
// fixed ciphertexts, against each other and against the original values. Base() makes a fresh
// encryptor for the tests that do not name a provider; a test then calls Encrypt and, with the
// same key, Decrypt on the same variable. The acquisition tests look at the returned pointer and
// at the last error text, which is static state shared by all encryptors and threads.
boost::shared_ptr<Encryptor> Base() { return Encryptor::Acquire("", Encryptor::eRSA_FULL, ""); }

// Known answers: MD5 of the key, its first 5 bytes then 11 zero bytes (the base provider) or all
// 16 bytes (enhanced), as the RC4 key; computed with a separate MD5 and RC4.
TEST(Encryptor, BaseProviderKeysRc4WithFortyBitsOfTheHashAndZeroSalt)
{
    const auto encryptor = Base();
    // A failed ASSERT leaves the test here, before the null pointer could be dereferenced.
    ASSERT_TRUE(encryptor);
    std::string text = "Remember to water the garden today.";
    ASSERT_TRUE(encryptor->Encrypt(text, std::string("Bright Lemon Tree")));
    // The 35 characters give 70 hex digits: RC4 adds no padding. The first byte is 'R' (0x52) XOR
    // the key stream byte 0x8a, which makes 0xd8.
    EXPECT_EQ(Hex(text), "d868e039383fa89dc6f5d3c532f3ad0d8bcb24eb1ca55a0bb77bac136b9b630d1edc4f");
}

TEST(Encryptor, EnhancedProviderKeysRc4WithTheWholeHash)
{
    const auto encryptor = Encryptor::Acquire("", Encryptor::eRSA_FULL, "Microsoft Enhanced Cryptographic Provider v1.0");
    ASSERT_TRUE(encryptor);
    std::string text = "Remember to water the garden today.";
    ASSERT_TRUE(encryptor->Encrypt(text, std::string("Bright Lemon Tree")));
    // Text and password are those of the base provider test, so the difference comes from the
    // provider's key. Here 'R' (0x52) meets the key stream byte 0x6e and becomes 0x3c.
    EXPECT_EQ(Hex(text), "3cbd653f5869f70cfc933e3fc848505dbc3eec37fe200bbb94d1a337f8dcefc333d47c");
}

TEST(Encryptor, TextsRoundTripAtTheirLength)
{
    const auto encryptor = Base();
    const std::string plain = "Remember to water the garden today.";
    std::string text = plain;
    ASSERT_TRUE(encryptor->Encrypt(text, std::string("Bright Lemon Tree")));
    EXPECT_EQ(text.size(), plain.size());
    EXPECT_NE(text, plain);
    // Decryption needs the key stream from its beginning again, so a cipher state carried over
    // from the call above would give garbage here.
    ASSERT_TRUE(encryptor->Decrypt(text, std::string("Bright Lemon Tree")));
    EXPECT_EQ(text, plain);
}

TEST(Encryptor, BytesRoundTripWithByteAndTextKeys)
{
    const auto encryptor = Base();
    const std::vector<unsigned char> plain(25, 0x99);
    const std::vector<unsigned char> byteKey{1, 2, 3, 4, 5};
    std::vector<unsigned char> data = plain;
    ASSERT_TRUE(encryptor->Encrypt(data, byteKey));
    EXPECT_EQ(data.size(), plain.size());
    EXPECT_NE(data, plain);
    ASSERT_TRUE(encryptor->Decrypt(data, byteKey));
    EXPECT_EQ(data, plain);

    // The decryption above has restored data to plain, which the comparison with sameKeyAsBytes
    // below relies on.
    ASSERT_TRUE(encryptor->Encrypt(data, std::string("ZapOx")));
    std::vector<unsigned char> sameKeyAsBytes = plain;
    ASSERT_TRUE(encryptor->Encrypt(sameKeyAsBytes, std::vector<unsigned char>{'Z', 'a', 'p', 'O', 'x'}));
    // Equal ciphertexts show that a text key counts as its characters alone, without the
    // terminating zero.
    EXPECT_EQ(data, sameKeyAsBytes);
    ASSERT_TRUE(encryptor->Decrypt(data, std::string("ZapOx")));
    EXPECT_EQ(data, plain);
}

TEST(Encryptor, NumbersRoundTripThroughTheirLittleEndianBytes)
{
    const auto encryptor = Base();
    std::uint32_t small = 0x12345678;
    ASSERT_TRUE(encryptor->Encrypt(small, "key"));
    EXPECT_NE(small, 0x12345678u);
    // The bytes of 0x12345678 from lowest to highest. Encrypting them as a vector must give the
    // same bytes as encrypting the number.
    std::vector<unsigned char> bytes{0x78, 0x56, 0x34, 0x12};
    ASSERT_TRUE(encryptor->Encrypt(bytes, std::string("key")));
    // The top byte is cast before the shift because a byte promotes to int, and a value of 0x80 or
    // more shifted by 24 would not fit a signed int.
    EXPECT_EQ(small, bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
    ASSERT_TRUE(encryptor->Decrypt(small, "key"));
    EXPECT_EQ(small, 0x12345678u);

    int64 large = 0x123456789ABCDEF0LL;
    ASSERT_TRUE(encryptor->Encrypt(large, "key"));
    EXPECT_NE(large, 0x123456789ABCDEF0LL);
    ASSERT_TRUE(encryptor->Decrypt(large, "key"));
    EXPECT_EQ(large, 0x123456789ABCDEF0LL);
}

TEST(Encryptor, AnEmptyKeyOrEmptyDataFailsAndChangesNothing)
{
    const auto encryptor = Base();
    std::string text = "data";
    EXPECT_FALSE(encryptor->Encrypt(text, std::string()));
    EXPECT_FALSE(encryptor->Decrypt(text, std::string()));
    // Encryption works on the caller's variable, so a refused key must be noticed before a byte of
    // it is changed.
    EXPECT_EQ(text, "data");
    std::string empty;
    EXPECT_FALSE(encryptor->Encrypt(empty, std::string("key")));
    EXPECT_TRUE(empty.empty());
    std::vector<unsigned char> bytes{1, 2};
    EXPECT_FALSE(encryptor->Encrypt(bytes, std::vector<unsigned char>()));
    EXPECT_FALSE(encryptor->Encrypt(bytes, std::string()));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2}));
    std::uint32_t number = 7;
    EXPECT_FALSE(encryptor->Encrypt(number, ""));
    EXPECT_EQ(number, 7u);
}

TEST(EncryptorAcquire, AnUnknownProviderFailsWithTheContainerInTheText)
{
    EXPECT_FALSE(Encryptor::Acquire("", Encryptor::eRSA_FULL, "No Such Provider"));
    EXPECT_EQ(Encryptor::GetLastAcquisitionError(),
              "Failed to create a new key container under the logged on user for a provider named No Such Provider");
    // This time the provider is known and the signature type makes the acquisition fail; the text
    // names the container given and the provider that was tried.
    EXPECT_FALSE(Encryptor::Acquire("Keys", Encryptor::eRSA_SIG, ""));
    EXPECT_EQ(Encryptor::GetLastAcquisitionError(), "Failed to create a new key container under Keys for a provider "
                                                    "named Microsoft Base Cryptographic Provider v1.0");
    // A success does not clear the text of the last failure, so callers must judge by the returned
    // pointer and read the text only after a null one.
    EXPECT_TRUE(Base());
    EXPECT_EQ(Encryptor::GetLastAcquisitionError(), "Failed to create a new key container under Keys for a provider "
                                                    "named Microsoft Base Cryptographic Provider v1.0");
}

TEST(EncryptorAcquire, ATypeOutsideTheEnumerationAsksForTheFullRsaType)
{
    EXPECT_TRUE(Encryptor::Acquire("", static_cast<Encryptor::EType>(9), ""));
    EXPECT_TRUE(Encryptor::Acquire("", static_cast<Encryptor::EType>(-1), "Microsoft Strong Cryptographic Provider"));
}

TEST(EncryptorAcquire, ConcurrentFailuresLeaveOneWholeText)
{
    std::set<std::string> texts;
    std::vector<std::future<void>> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread gets its own letter and length, 100 times 'a' up to 400 times 'd', so a text
        // mixed from two failures would match none of the expected ones.
        const std::string provider = "Provider " + std::string(100 * (t + 1), static_cast<char>('a' + t));
        texts.insert("Failed to create a new key container under the logged on user for a provider named " + provider);
        // The provider is captured by value because the loop variable is gone while the thread
        // still runs.
        threads.push_back(std::async(std::launch::async, [provider] {
            for (int i = 0; i < 200; ++i) {
                Encryptor::Acquire("", Encryptor::eRSA_FULL, provider);
                // Reading between the writes of the other threads exercises the reader's side of
                // the shared text as well.
                Encryptor::GetLastAcquisitionError();
            }
        }));
    }
    for (auto& thread : threads) {
        // get() waits for the thread and rethrows what it threw, so all writes are finished before
        // the final read.
        thread.get();
    }
    // Which thread failed last is open, so any one of the four complete texts is accepted.
    EXPECT_EQ(texts.count(Encryptor::GetLastAcquisitionError()), 1u);
}

} // namespace
