// TEST_Encryption.cpp - the encryption self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_Encryption.h"

#include "Infrastructure/QorCore/Encryptor.h"
#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Infrastructure/QorCore/Types.h"
#include "Infrastructure/QorCore/WindowsRegistry.h"

#include <cstdint>
#include <string>
#include <vector>

using Qor::Core::Encryptor;

namespace {

// The encryptor of the user's default key container with the default provider.
boost::shared_ptr<Encryptor> AcquireDefault() { return Encryptor::Acquire("", Encryptor::eRSA_FULL, ""); }

// The text key of the byte vector and the numbers.
const char* const kZAP_OX = "ZapOx";

} // namespace

// Registers the four tests under the names they are reported by. Each entry pairs a name with a
// private member function, so a new test needs a declaration in the class and an AddTest line
// here; without that line it compiles but is not part of the suite.
TEST_Encryption::TEST_Encryption() : TestSuite("Encryption Tests")
{
    typedef Qor::Core::TestMethod<TEST_Encryption> Method;
    // The test methods share this pointer to the suite, but the suite's lifetime is not theirs to
    // manage. With the default deleter, the last copy to go would delete the suite, even from
    // within its own destruction.
    const boost::shared_ptr<TEST_Encryption> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("String Encryption Test", &TEST_Encryption::TestStringEncryption, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Password Test", &TEST_Encryption::TestPasswordFeatures, self)));
    AddTest(boost::shared_ptr<Method>(new Method("BYTE Vector Encryption Test", &TEST_Encryption::TestBYTEVectorEncryption, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Fundamental Type Encryption Test", &TEST_Encryption::TestFundamentalTypeEncryption, self)));
}

TEST_Encryption::~TEST_Encryption() = default;

// Encrypt and Decrypt work in place on the string they are given, so the round trip runs on a copy
// and the constant original stays as the reference for both comparisons.
void TEST_Encryption::TestStringEncryption()
{
    const boost::shared_ptr<Encryptor> spEncryptor = AcquireDefault();
    TEST_CHECK( spEncryptor );
    const std::string sKey = "Bright Lemon Tree";
    const std::string sMessage = "Remember to water the garden today.";
    std::string sEncryptedMessage = sMessage;
    TEST_CHECK(spEncryptor->Encrypt(sEncryptedMessage, sKey), "Encryption of a QorString failed");
    // Without this check, an Encrypt and a Decrypt that both return true and change nothing would
    // pass the round trip.
    TEST_CHECK( sEncryptedMessage != sMessage );
    TEST_CHECK(spEncryptor->Decrypt(sEncryptedMessage, sKey), "Decryption of a QorString failed");
    TEST_CHECK( sEncryptedMessage == sMessage );
}

// No key is passed here, unlike in the other tests. The load finds the password by the same
// subkey, value name and root key as the save, so the three must match in both calls.
void TEST_Encryption::TestPasswordFeatures()
{
    const boost::shared_ptr<Encryptor> spEncryptor = AcquireDefault();
    TEST_CHECK( spEncryptor );
    const std::string sPassword = "Hard to Unravel it!";
    const std::string sSubKey = "SOFTWARE\\Drelk\\EncryptionTest\\";
    const std::string sValueName = "Password";
    TEST_CHECK(spEncryptor->SavePassword(sPassword, sSubKey, sValueName, MSWindows::HKEY_CURRENT_USER), "Saving of password failed");
    // Starts empty, so the final comparison can hold only if LoadPassword fills it.
    std::string sDecryptedPassword;
    TEST_CHECK(spEncryptor->LoadPassword(sDecryptedPassword, sSubKey, sValueName, MSWindows::HKEY_CURRENT_USER), "Reading of password failed");
    TEST_CHECK( sDecryptedPassword == sPassword );
}

void TEST_Encryption::TestBYTEVectorEncryption()
{
    const boost::shared_ptr<Encryptor> spEncryptor = AcquireDefault();
    TEST_CHECK( spEncryptor );
    // Parentheses matter: this is 25 bytes of 0x99, while braces would make a vector of the two
    // bytes 25 and 0x99. The key below is likewise five bytes of 0x5A.
    const std::vector<unsigned char> vbyData(25, 0x99);
    const std::vector<unsigned char> vbyKey(5, 0x5A);
    std::vector<unsigned char> vbyEncryptedData = vbyData;
    TEST_CHECK(spEncryptor->Encrypt(vbyEncryptedData, vbyKey), "Encryption of a BYTE vector with BYTE vector key failed");
    TEST_CHECK( vbyEncryptedData != vbyData );
    TEST_CHECK(spEncryptor->Decrypt(vbyEncryptedData, vbyKey), "Decryption of a BYTE vector with BYTE vector key failed");
    TEST_CHECK( vbyEncryptedData == vbyData );
    // The second round reuses the vector the first one decrypted, so it relies on the comparison
    // above having confirmed the original bytes.
    const std::string sKey = kZAP_OX;
    TEST_CHECK(spEncryptor->Encrypt(vbyEncryptedData, sKey), "Encryption of a BYTE vector with a string key failed");
    TEST_CHECK( vbyEncryptedData != vbyData );
    TEST_CHECK(spEncryptor->Decrypt(vbyEncryptedData, sKey), "Decryption of a BYTE vector with a string key failed");
    TEST_CHECK( vbyEncryptedData == vbyData );
}

// The encrypted number replaces the plain one in the same variable, so it must fit the same width:
// 32 bits first, then 64.
void TEST_Encryption::TestFundamentalTypeEncryption()
{
    const boost::shared_ptr<Encryptor> spEncryptor = AcquireDefault();
    TEST_CHECK( spEncryptor );
    const std::string sKey = kZAP_OX;
    const std::uint32_t dwValue = 0x12345678;
    std::uint32_t dwEncryptedValue = dwValue;
    TEST_CHECK(spEncryptor->Encrypt(dwEncryptedValue, sKey), "Encryption of a DWORD failed");
    TEST_CHECK( dwEncryptedValue != dwValue );
    TEST_CHECK(spEncryptor->Decrypt(dwEncryptedValue, sKey), "Decryption of a DWORD failed");
    TEST_CHECK( dwEncryptedValue == dwValue );
    // Both halves are non-zero, so handling just the low 32 bits, 0x9ABCDEF0, and clearing the
    // rest would fail the last comparison.
    const Qor::Core::int64 i64Value = 0x123456789ABCDEF0;
    Qor::Core::int64 i64EncryptedValue = i64Value;
    TEST_CHECK(spEncryptor->Encrypt(i64EncryptedValue, sKey), "Encryption of a 64 bit integer failed");
    TEST_CHECK( i64EncryptedValue != i64Value );
    TEST_CHECK(spEncryptor->Decrypt(i64EncryptedValue, sKey), "Decryption of a 64 bit integer failed");
    TEST_CHECK( i64EncryptedValue == i64Value );
}
