// ModuleVersionInfoTests.cpp - version strings from the project's version note.
#include "Infrastructure/QorCore/ModuleVersionInfo.h"
#include "Platform/VersionResource.h"
#include "TestSupport/Files.h"
#include "TestSupport/Watchdog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <vector>

using namespace Qor::Core;

namespace {

// Checks which files yield version information and what can be read from it. Most tests go through
// ModuleVersionInfo, where Create gives an empty result for a file without a version note and Get
// looks up one string by its key. The last test reads the same test module one level lower,
// through the version functions of Qor::Platform, and so shows which table the module really
// holds.
TEST(ModuleVersionInfo, ModuleWithoutNoteHasNone)
{
    EXPECT_FALSE(ModuleVersionInfo::Create("/usr/lib/x86_64-linux-gnu/libc.so.6"));
    EXPECT_FALSE(ModuleVersionInfo::Create("/nonexistent.so"));
}

TEST(ModuleVersionInfo, AnythingButARegularFileHasNoneAndDoesNotBlock)
{
    TestSupport::TemporaryDirectory dir("qorcore-version-");
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // The FIFO has no writer, and the directory and the device are not regular files either; each
    // must be turned down without waiting.
    for (const std::string& path : {fifo, dir.Path().string(), std::string("/dev/null")}) {
        // A FIFO without a writer blocks an opener that waits for one.
        const bool created = TestSupport::FinishWithin([&] { return bool(ModuleVersionInfo::Create(path)); },
                                                       "ModuleVersionInfo::Create(" + path + ")");
        EXPECT_FALSE(created) << path;
    }
}

TEST(ModuleVersionInfo, LibraryCarriesTheProjectVersion)
{
    // Symbolic links are resolved first, because the path and file name are compared with those of
    // the real file, whose name ends in the full version.
    const std::string library = std::filesystem::canonical(QORCORE_LIBRARY).string();
    const auto info = ModuleVersionInfo::Create(library);
    ASSERT_TRUE(info);
    std::string value;
    EXPECT_TRUE(info->Get(ModuleVersionInfo::sPRODUCT_VERSION, value));
    EXPECT_EQ(QORCORE_VERSION, value);
    EXPECT_TRUE(info->Get(ModuleVersionInfo::sPRODUCT_NAME, value));
    EXPECT_EQ("QorCore", value);
    EXPECT_TRUE(info->Get(ModuleVersionInfo::sPATH_NAME, value));
    EXPECT_EQ(library, value);
    EXPECT_TRUE(info->Get(ModuleVersionInfo::sFILE_NAME, value));
    EXPECT_EQ("libQorCore.so." QORCORE_VERSION, value);
    // A failed Get must leave the caller's text alone. The key in lower case is not found, so keys
    // are matched by exact case.
    value = "untouched";
    EXPECT_FALSE(info->Get("productversion", value));
    EXPECT_FALSE(info->Get(ModuleVersionInfo::sSPECIAL_BUILD, value));
    EXPECT_EQ("untouched", value);
}

TEST(ModuleVersionInfo, WithoutUSEnglishTableOnlyTheNamesAreKnown)
{
    const auto info = ModuleVersionInfo::Create(VERSION_MODULE);
    ASSERT_TRUE(info);
    std::string value;
    EXPECT_TRUE(info->Get(ModuleVersionInfo::sPATH_NAME, value));
    EXPECT_EQ(VERSION_MODULE, value);
    EXPECT_TRUE(info->Get(ModuleVersionInfo::sFILE_NAME, value));
    EXPECT_EQ(std::filesystem::path(VERSION_MODULE).filename().string(), value);
    // The module does have a product version, 9.8.7, but in the table 04070000, which this lookup
    // does not use.
    EXPECT_FALSE(info->Get(ModuleVersionInfo::sPRODUCT_VERSION, value));
}

TEST(VersionResource, TranslationIsAnArrayOfLanguageAndCodePage)
{
    Qor::Platform::DWORD handle = 0;
    const auto size = Qor::Platform::GetFileVersionInfoSizeA(VERSION_MODULE, &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(Qor::Platform::GetFileVersionInfoA(VERSION_MODULE, handle, size, block.data()));
    void* pairs = nullptr;
    unsigned int length = 0;
    ASSERT_TRUE(Qor::Platform::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &pairs, &length));
    // Four bytes are two 16-bit numbers, that is one pair: the language, then the code page.
    // Written as four hex digits each, 0x0407 and 0x0000 make the table name 04070000 used below.
    ASSERT_EQ(4u, length);
    EXPECT_EQ(0x0407, static_cast<const std::uint16_t*>(pairs)[0]);
    EXPECT_EQ(0x0000, static_cast<const std::uint16_t*>(pairs)[1]);
    void* text = nullptr;
    ASSERT_TRUE(Qor::Platform::VerQueryValueA(block.data(), "\\StringFileInfo\\04070000\\ProductVersion", &text, &length));
    EXPECT_STREQ("9.8.7", static_cast<const char*>(text));
    // The length of a text leaves out the closing zero: 5 for "9.8.7".
    EXPECT_EQ(5u, length);
    // "Product" is only the beginning of a key that exists, and a partial key must not match.
    EXPECT_FALSE(Qor::Platform::VerQueryValueA(block.data(), "\\StringFileInfo\\04070000\\Product", &text, &length));
}

} // namespace
