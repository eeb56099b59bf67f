// TEST_Encryption.h - the self-test suite "Encryption Tests" of the encryptor.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// Encrypts and decrypts a text, a byte vector (with a byte-vector key and with a text key) and a
// 32-bit and a 64-bit number, and stores the password "Hard to Unravel it!" encrypted as the value
// "Password" of the key "SOFTWARE\Drelk\EncryptionTest\" of the current user and reads it back.
// The value stays in the registry store ($QORCORE_REGISTRY_DIR when set); a later run overwrites it.
class QORCORE_INTERNAL TEST_Encryption : public Qor::Core::TestSuite {
public:
    TEST_Encryption();
    ~TEST_Encryption() override;

private:
    void TestStringEncryption();
    void TestPasswordFeatures();
    void TestBYTEVectorEncryption();
    void TestFundamentalTypeEncryption();
};
