// PasswordStoreTests.cpp - passwords kept encrypted in the file-backed registry: the stored bytes,
// round trips, the empty password, refused passwords, the store key setting, and key paths that
// stay inside the store.
#include "Infrastructure/QorCore/Encryptor.h"
#include "Infrastructure/QorCore/Error.h"
#include "TestSupport/ExpectRaised.h"
#include "TestSupport/Files.h"
#include "TestSupport/Texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Qor::Core;
using MSWindows::HKEY_CURRENT_USER;
using MSWindows::HKEY_LOCAL_MACHINE;
using TestSupport::Hex;

namespace {

// Saves passwords through an encryptor into a registry kept as files, then reads them back or
// inspects the files themselves. The fixture points the registry at a temporary folder through an
// environment variable, and ValueFile() finds the file that SavePassword wrote. Unless a store key
// is set, the sub key text as spelled by the caller is the cipher key, while the file path ignores
// case; several tests turn on that difference. The store key is static and has to be cleared after
// use.
const std::string kSubKey = "SOFTWARE\\Drelk\\EncryptionTest\\";

// Each test with a store of its own in a temporary folder.
class PasswordStore : public ::testing::Test {
protected:
    // Members are built before the body runs, so the folder exists when the variable is set. The
    // final 1 overwrites the value that an earlier test left behind.
    PasswordStore() : encryptor(Encryptor::Acquire("", Encryptor::eRSA_FULL, ""))
    {
        ::setenv("QORCORE_REGISTRY_DIR", store.Path().c_str(), 1);
    }
    // The store key belongs to the class, not to this encryptor. Clearing it here keeps it from
    // the next test even when an ASSERT ends this one early.
    ~PasswordStore() override { Encryptor::SetPasswordStoreKey(""); }

    // The stored value file: its 4-byte type, then the data.
    std::filesystem::path ValueFile(const std::string& keyPath, const std::string& value) const
    {
        // Key folders and value names are stored in lower case, so callers pass them that way; "="
        // marks the value's file.
        return store / ("HKEY_CURRENT_USER/" + keyPath + "/=" + value);
    }

    const TestSupport::TemporaryDirectory store;
    const boost::shared_ptr<Encryptor> encryptor;
};

TEST_F(PasswordStore, StoresThePasswordEncryptedUnderItsSubKeyText)
{
    ASSERT_TRUE(encryptor->SavePassword("Hard to Unravel it!", kSubKey, "Password", HKEY_CURRENT_USER));
    const auto file = ValueFile("software/drelk/encryptiontest", "password");
    // After the four type bytes come 19 bytes, one for each character of the password, with no
    // terminating zero.
    EXPECT_EQ(Hex(TestSupport::ReadFile(file)), "03000000985a45de3e7b0f4a279855cfda51ed038da99f");
    std::string password;
    ASSERT_TRUE(encryptor->LoadPassword(password, kSubKey, "Password", HKEY_CURRENT_USER));
    EXPECT_EQ(password, "Hard to Unravel it!");
}

TEST_F(PasswordStore, ValuesArePrivateFilesInPrivateFolders)
{
    ASSERT_TRUE(encryptor->SavePassword("secret", kSubKey, "Password", HKEY_CURRENT_USER));
    EXPECT_EQ(TestSupport::ModeOf(ValueFile("software/drelk/encryptiontest", "password")), 0600u);
    for (const char* folder : {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER/software", "HKEY_CURRENT_USER/software/drelk",
                               "HKEY_CURRENT_USER/software/drelk/encryptiontest"}) {
        EXPECT_EQ(TestSupport::ModeOf(store / folder), 0700u) << folder;
    }
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(store / "HKEY_CURRENT_USER/software/drelk/encryptiontest")) {
        EXPECT_EQ(entry.path().filename(), "=password"); // no temporary file left behind
        ++entries;
    }
    // Without this count the loop would also pass on an empty folder.
    EXPECT_EQ(entries, 1u);
}

TEST_F(PasswordStore, KeysAndValueNamesAreCaseInsensitiveButTheCipherKeyIsNot)
{
    ASSERT_TRUE(encryptor->SavePassword("first", kSubKey, "Password", HKEY_CURRENT_USER));
    // Another spelling of the same key and value, so this replaces the file written above, but
    // encrypts with the new spelling as the cipher key.
    ASSERT_TRUE(encryptor->SavePassword("second", "software\\drelk\\ENCRYPTIONTEST\\", "PASSWORD", HKEY_CURRENT_USER));
    std::string password;
    // The sub key is spelled as it was when saving; the value name may differ in case because it
    // is not part of the cipher key.
    ASSERT_TRUE(encryptor->LoadPassword(password, "software\\drelk\\ENCRYPTIONTEST\\", "password", HKEY_CURRENT_USER));
    EXPECT_EQ(password, "second");
    ASSERT_TRUE(encryptor->LoadPassword(password, kSubKey, "Password", HKEY_CURRENT_USER));
    EXPECT_NE(password, "second"); // read with another key text: garbage, reported as success
    EXPECT_EQ(password.size(), std::string("second").size());
}

TEST_F(PasswordStore, TheEmptyPasswordIsOneZeroByte)
{
    ASSERT_TRUE(encryptor->SavePassword("", kSubKey, "Password", HKEY_CURRENT_USER));
    // Only the type and a single zero byte are stored. That form is reserved for the empty
    // password, so no other password may encrypt to it.
    EXPECT_EQ(Hex(TestSupport::ReadFile(ValueFile("software/drelk/encryptiontest", "password"))), "0300000000");
    std::string password = "left over";
    ASSERT_TRUE(encryptor->LoadPassword(password, kSubKey, "Password", HKEY_CURRENT_USER));
    EXPECT_EQ(password, "");
}

TEST_F(PasswordStore, APasswordThatEncryptsToTheEmptyPasswordIsRefused)
{
    ASSERT_TRUE(encryptor->SavePassword("kept", kSubKey, "Password", HKEY_CURRENT_USER));
    // Under this sub key the first key stream byte is 0xD0: 'H' (0x48) is stored as 0x98 in the
    // known bytes above. 0xD0 XOR 0xD0 is 0, which would read back as the empty password, so the
    // save is refused and the old value stays.
    EXPECT_FALSE(encryptor->SavePassword("\xD0", kSubKey, "Password", HKEY_CURRENT_USER));
    std::string password;
    ASSERT_TRUE(encryptor->LoadPassword(password, kSubKey, "Password", HKEY_CURRENT_USER));
    EXPECT_EQ(password, "kept");
    // A refusal for a new value must not leave an empty or partial file either.
    EXPECT_FALSE(encryptor->SavePassword("\xD0", kSubKey, "Other", HKEY_CURRENT_USER));
    EXPECT_FALSE(std::filesystem::exists(ValueFile("software/drelk/encryptiontest", "other")));
}

TEST_F(PasswordStore, MissingKeysAndValuesAndEmptyNamesGiveFalse)
{
    std::string password = "unchanged";
    EXPECT_FALSE(encryptor->LoadPassword(password, "SOFTWARE\\Missing\\", "Password", HKEY_CURRENT_USER));
    ASSERT_TRUE(encryptor->SavePassword("secret", kSubKey, "Password", HKEY_CURRENT_USER));
    EXPECT_FALSE(encryptor->LoadPassword(password, kSubKey, "Missing", HKEY_CURRENT_USER));
    // The value exists under the other root key, so this shows that the roots are kept apart.
    EXPECT_FALSE(encryptor->LoadPassword(password, kSubKey, "Password", HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(encryptor->LoadPassword(password, "", "Password", HKEY_CURRENT_USER));
    EXPECT_FALSE(encryptor->SavePassword("secret", kSubKey, "", HKEY_CURRENT_USER));
    // None of the failed loads may touch the caller's string.
    EXPECT_EQ(password, "unchanged");
}

TEST_F(PasswordStore, TheStoreKeySettingReplacesTheSubKeyText)
{
    Encryptor::SetPasswordStoreKey("a key of the installation");
    ASSERT_TRUE(encryptor->SavePassword("Hard to Unravel it!", kSubKey, "Password", HKEY_CURRENT_USER));
    const std::string stored = TestSupport::ReadFile(ValueFile("software/drelk/encryptiontest", "password"));
    EXPECT_NE(Hex(stored), "03000000985a45de3e7b0f4a279855cfda51ed038da99f");
    std::string password;
    ASSERT_TRUE(encryptor->LoadPassword(password, kSubKey, "Password", HKEY_CURRENT_USER));
    EXPECT_EQ(password, "Hard to Unravel it!");
    // With the setting cleared the sub key text is the cipher key again. The load still succeeds,
    // since the stored bytes carry nothing that would reveal a wrong key.
    Encryptor::SetPasswordStoreKey("");
    ASSERT_TRUE(encryptor->LoadPassword(password, kSubKey, "Password", HKEY_CURRENT_USER));
    EXPECT_NE(password, "Hard to Unravel it!");
}

TEST_F(PasswordStore, SubKeysCannotClimbOutOfTheStore)
{
    // The components are "..", "..", "." and "a/b". Dots in such names and the slash are stored
    // percent-encoded, so each component stays one ordinary folder name.
    ASSERT_TRUE(encryptor->SavePassword("x", "..\\..\\.\\a/b\\", "..", HKEY_CURRENT_USER));
    EXPECT_TRUE(std::filesystem::is_regular_file(store / "HKEY_CURRENT_USER/%2E%2E/%2E%2E/%2E/a%2Fb/=%2E%2E"));
    // Taken literally, the two ".." would lead from the root key's folder to the store and then to
    // its parent, where "a" would appear.
    EXPECT_FALSE(std::filesystem::exists(store.Path().parent_path() / "a"));
    std::string password;
    ASSERT_TRUE(encryptor->LoadPassword(password, "..\\..\\.\\a/b\\", "..", HKEY_CURRENT_USER));
    EXPECT_EQ(password, "x");
}

TEST_F(PasswordStore, AKeyThatCannotBeMadeRaisesOSError)
{
    // A regular file in the place of the folder makes creating the key below it fail. Unlike a
    // missing key this is an error of the system, so it is raised instead of returned as false.
    TestSupport::WriteFile(store / "HKEY_CURRENT_USER", "a file where the root key's folder goes");
    const auto error = TestSupport::ExpectRaised<OSError>(
        [&] { encryptor->SavePassword("secret", kSubKey, "Password", HKEY_CURRENT_USER); });
    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->what(), "Not a directory");
}

} // namespace
