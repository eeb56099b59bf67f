// SystemLibraryTests.cpp - loading libraries, looking up their functions, and long module paths.
#include "Infrastructure/QorCore/ModuleVersionInfo.h"
#include "Infrastructure/QorCore/SystemLibrary.h"
#include "Infrastructure/QorCore/SystemProcesses.h"
#include "TestSupport/ExpectRaised.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace Qor::Core;

namespace {

// Loads real shared objects into the test process and checks what comes back: an empty pointer for
// a missing file, otherwise an object that gives the module's path, its handle and its functions.
// libc.so.6 serves as a module named without a directory, VERSION_MODULE as one with a known
// function. The last test follows one loaded copy through SystemLibrary, ModuleVersionInfo and
// SystemProcesses and expects the same full path from each.
const char* const kLibc = "/usr/lib/x86_64-linux-gnu/libc.so.6";

TEST(SystemLibrary, MissingFileGivesEmptyPointer)
{
    EXPECT_FALSE(SystemLibrary::Load(PathName("/nonexistent.so", PathName::UNIX)));
}

TEST(SystemLibrary, BareNameIsFoundAndNamedByItsRealPath)
{
    const auto libc = SystemLibrary::Load(PathName("libc.so.6", PathName::UNIX));
    ASSERT_TRUE(libc);
    EXPECT_EQ(kLibc, static_cast<const std::string&>(libc->GetPathName()));
    EXPECT_NE(nullptr, libc->GetModuleHandleA());
    EXPECT_TRUE(libc->HasFunction("dlsym"));
    EXPECT_FALSE(libc->HasFunction("nosuch"));
    // Passing false turns a missing function into a null result; without it the same lookup raises
    // NoSuchFunction, as the next test shows.
    EXPECT_EQ(nullptr, libc->GetFunction<void (*)()>("nosuch", false));
}

TEST(SystemLibrary, MissingFunctionRaisesNoSuchFunction)
{
    const auto libc = SystemLibrary::Load(PathName("libc.so.6", PathName::UNIX));
    ASSERT_TRUE(libc);
    const auto raised = TestSupport::ExpectRaised<NoSuchFunction>([&] { libc->GetFunction<void (*)()>("nosuch"); });
    ASSERT_TRUE(raised);
    EXPECT_STREQ("No function named nosuch exists in /usr/lib/x86_64-linux-gnu/libc.so.6", raised->what());
    EXPECT_EQ("Qor.Core.SystemLibrary", raised->GetData(AlertInfo::sLOG_NAME));
}

TEST(SystemLibrary, FoundFunctionIsCallable)
{
    const auto module = SystemLibrary::Load(PathName(VERSION_MODULE, PathName::UNIX));
    ASSERT_TRUE(module);
    EXPECT_EQ(42, module->GetFunction<int (*)()>("VersionModuleAnswer")());
}

// Paths longer than the 260 characters of a Windows file-name buffer keep their full length.
TEST(SystemLibrary, LongPathsAreNotCut)
{
    const TestSupport::TemporaryDirectory directory;
    std::string folder = directory.Path().string();
    // Each pass adds a folder of 52 characters with its slash, so a start of 20 characters takes 8
    // passes and ends at 436. Several short folders are needed because Linux file systems limit a
    // single name to 255 bytes.
    while (folder.size() < 400) {
        folder += "/a-folder-with-a-long-name-to-pass-the-windows-limit";
    }
    std::filesystem::create_directories(folder);
    const std::string copy = folder + "/libLongPathModule.so";
    std::filesystem::copy_file(VERSION_MODULE, copy);
    const auto module = SystemLibrary::Load(PathName(copy, PathName::UNIX));
    ASSERT_TRUE(module);
    EXPECT_EQ(copy, static_cast<const std::string&>(module->GetPathName()));

    const auto version = ModuleVersionInfo::Create(module->GetModuleHandleA());
    ASSERT_TRUE(version);
    std::string path;
    EXPECT_TRUE(version->Get(ModuleVersionInfo::sPATH_NAME, path));
    EXPECT_EQ(copy, path);

    // Built while module still keeps the copy loaded, so that the snapshot can contain it.
    const SystemProcesses processes;
    const SystemProcesses::ModuleInfo* info = processes.GetModuleInfo("libLongPathModule.so");
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(1u, info->GetInstances().count(copy));
}

} // namespace
