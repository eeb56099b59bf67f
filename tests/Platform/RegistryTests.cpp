// RegistryTests.cpp - the registry stand-in's key paths, value file names and value file format.
#include "Platform/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qor::Platform;

namespace {

TEST(RegistryKeyPath, PartsAreFoldedToLowerCaseAndEncodedIntoOneComponentEach)
{
    const struct {
        std::string subKey;
        std::string path;
    } cases[] = {
        {"SOFTWARE\\Drelk\\EncryptionTest\\", "HKEY_CURRENT_USER/software/drelk/encryptiontest"},
        {"\\\\a\\\\b\\", "HKEY_CURRENT_USER/a/b"},
        {"..\\.\\...", "HKEY_CURRENT_USER/%2E%2E/%2E/..."},
        {"a/b\\c=d%e", "HKEY_CURRENT_USER/a%2Fb/c%3Dd%25e"},
        {"Space Key_1.x-y", "HKEY_CURRENT_USER/space key_1.x-y"},
        {"\xC3\x89t\xC3\xA9", "HKEY_CURRENT_USER/%C3%89t%C3%A9"},
        {"", "HKEY_CURRENT_USER"},
    };
    for (const auto& c : cases) {
        std::string path;
        ASSERT_TRUE(RegistryKeyPath(MSWindows::HKEY_CURRENT_USER, c.subKey, path)) << c.subKey;
        EXPECT_EQ(path, c.path) << c.subKey;
    }
    std::string path;
    ASSERT_TRUE(RegistryKeyPath(MSWindows::HKEY_LOCAL_MACHINE, "Key", path));
    EXPECT_EQ(path, "HKEY_LOCAL_MACHINE/key");
    EXPECT_FALSE(RegistryKeyPath(reinterpret_cast<MSWindows::HKEY>(0x80000003u), "Key", path));
}

TEST(RegistryValueFileName, IsTheEncodedNameAfterAnEqualsSign)
{
    EXPECT_EQ(RegistryValueFileName("Password"), "=password");
    EXPECT_EQ(RegistryValueFileName(".."), "=%2E%2E");
    EXPECT_EQ(RegistryValueFileName("a=b\\c"), "=a%3Db%5Cc");
}

TEST(RegistryValueFormat, TypeInFourLittleEndianBytesThenTheData)
{
    const std::vector<unsigned char> data{0x00, 0xFF, 0x10};
    const std::string content = FormatRegistryValue(0x01020304u, data);
    EXPECT_EQ(content, std::string("\x04\x03\x02\x01\x00\xFF\x10", 7));
    std::uint32_t type = 0;
    std::vector<unsigned char> parsed;
    ASSERT_TRUE(ParseRegistryValue(content, type, parsed));
    EXPECT_EQ(type, 0x01020304u);
    EXPECT_EQ(parsed, data);
    ASSERT_TRUE(ParseRegistryValue(std::string("\x03\0\0\0", 4), type, parsed));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_TRUE(parsed.empty());
    EXPECT_FALSE(ParseRegistryValue(std::string("\x03\0\0", 3), type, parsed));
}

} // namespace
