// PrivateFilesTests.cpp - files created once with their mode, and directories made with a mode.
#include "Platform/PrivateFiles.h"

#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using TestSupport::ModeOf;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

TEST(PrivateFiles, NewFileIsCreatedOnceWithItsMode)
{
    using Qor::Platform::NewFile;
    const std::string path = (fs::current_path() / "private.xml").string();
    fs::remove(path);
    NewFile file;
    ASSERT_EQ(file.Create(path, 0600), NewFile::eCREATED);
    EXPECT_TRUE(file.Write("first"));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Write("after close"));
    EXPECT_EQ(ModeOf(path), 0600u);

    NewFile again;
    EXPECT_EQ(again.Create(path, 0600), NewFile::eEXISTS);
    EXPECT_FALSE(again.Write("second"));
    EXPECT_EQ(again.Create((fs::current_path() / "missing" / "x").string(), 0600), NewFile::eFAILED);
    EXPECT_EQ(ReadFile(path), "first");
}

TEST(PrivateFiles, DirectoryWithModeAcceptsOnlyADirectoryAlreadyThere)
{
    const fs::path dir = fs::current_path() / "private";
    fs::remove_all(dir);
    EXPECT_TRUE(Qor::Platform::MakeDirectoryWithMode(dir.string(), 0700));
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_TRUE(Qor::Platform::MakeDirectoryWithMode(dir.string() + "/", 0700));
    WriteFile(dir / "file", "x");
    EXPECT_FALSE(Qor::Platform::MakeDirectoryWithMode((dir / "file").string(), 0700));
}
